/*
 * Connects port sessions to the operator's dialogs and prompts. PortSessionFor gives a session two
 * callbacks: one passes a fault to ShowPortFault, the other, from SendProgressFor, turns the
 * milliseconds left into a countdown. They hold references to the context and its prompts, so both
 * must outlive the session.
 */
#include "operation/port_faults.h"

#include "link/device_link.h"
#include "operation/prompts.h"
#include "platform/dialogs.h"
#include "platform/serial_port.h"

#include <memory>

namespace operation {

void ShowPortFault(OperationContext &ctx, int fault)
{
    if (fault == platform::FaultNone)
        return;
    ctx.dialogs.message(kSerialErrorTitle, ctx.link.faultText(fault), platform::MessageIcon::Error);
    if (fault == platform::FaultInvalidPort && ctx.portMissing)
        ctx.portMissing();
}

QString SendTimeLeftText(qint64 msLeft)
{
    // Adding 500 before the whole-number division rounds to the nearest second: 1499 gives 1, 1500
    // gives 2. 300 would give 0 and is raised to 1.
    return QStringLiteral("正在发送……剩余约 %1 秒").arg(qMax<qint64>(1, (msLeft + 500) / 1000));
}

devlink::DrainProgress SendProgressFor(Prompts &prompts)
{
    // Whether a wait shows is settled when it starts: a short one never
    // flashes a window, a long one counts down to the end.
    struct Wait {
        bool started = false;
        bool shown = false;
        QString text;
    };
    // Held by shared_ptr so that copies of the callback work on one state.
    auto wait = std::make_shared<Wait>();
    return [&prompts, wait](qint64 msLeft) {
        // Nothing left ends the wait. The state is reset, so the next wait decides anew whether it
        // shows.
        if (msLeft <= 0) {
            if (wait->shown)
                prompts.HideSendProgress();
            *wait = Wait();
            return;
        }
        if (!wait->started) {
            wait->started = true;
            wait->shown = msLeft > kSendProgressFromMs;
        }
        if (!wait->shown)
            return;
        const QString text = SendTimeLeftText(msLeft);
        // Calls within the same second give the same text and leave the window alone.
        if (text != wait->text) {
            wait->text = text;
            prompts.ShowSendProgress(text);
        }
    };
}

devlink::PortSession PortSessionFor(OperationContext &ctx)
{
    return devlink::PortSession(ctx.link, [&ctx](int fault) { ShowPortFault(ctx, fault); },
                                SendProgressFor(ctx.prompts));
}

std::optional<devlink::Destination> ResolveOrTell(OperationContext &ctx,
                                                  const devlink::DestinationChoice &choice)
{
    const devlink::DestinationResult result = devlink::ResolveDestination(choice);
    if (!result.destination)
        ctx.dialogs.message(result.title, result.message, platform::MessageIcon::Error);
    return result.destination;
}

} // namespace operation
