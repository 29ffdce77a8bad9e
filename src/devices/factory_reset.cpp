/*
 * Moves the connected devices to another baud rate, deletes their boot captions, or does both in
 * that order. The link's own rate is part of the work: it steps through the eight rates while the
 * baud command goes out, then settles on the new rate, or returns to the old one on a fault. One
 * session object serves both steps and is opened and closed around each rate change.
 */
#include "devices/factory_reset.h"

#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "operation/link_choices.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"

namespace devices {

QString RateLabelText(int baudIndex)
{
    return QStringLiteral(" ") + devlink::BaudListItems().value(baudIndex) + QStringLiteral("BPS");
}

FactoryResetResult FactoryReset(operation::OperationContext &ctx, const FactoryResetChoice &choice)
{
    FactoryResetResult result;
    if (!choice.deleteBootCaptions && !choice.changeBaud) {
        ctx.dialogs.message(QString(), kNothingChosenText, platform::MessageIcon::Error);
        return result;
    }
    if (!ctx.dialogs.question(QString(), kFactoryResetWarning, false))
        return result;
    ctx.prompts.ShowPrompt(kChangingText);
    devlink::PortSession session = operation::PortSessionFor(ctx);
    // Clamped because b goes into the command and is also used as a list index.
    const int b = qBound(0, choice.baudIndex, 7);
    if (choice.changeBaud) {
        const int remembered = ctx.link.baudRate();
        for (int r = 0; r < 8; ++r) {
            // The port is closed before each rate change and opened again at the new rate.
            if (ctx.link.isOpen())
                session.close();
            ctx.link.setBaudRate(devlink::BaudRateForIndex(r));
            if (!session.open() || !session.write(devlink::BaudCommand(quint8(b))))
                break;
            ctx.clock.pause(kBaudStepPauseMs);
        }
        if (!session.ok()) {
            // Shown already. Devices asked at the lower rates may have moved;
            // the link keeps the rate the operator had.
            ctx.link.setBaudRate(remembered);
            ctx.prompts.HidePrompt();
            result.fault = session.fault();
            return result;
        }
        ctx.clock.pause(kBaudSettlePauseMs);
        const QString rate = devlink::BaudListItems().at(b);
        result.statusText = operation::LinkStatusText(ctx.link.portItemText(), rate);
        ctx.settings.ensureFolder();
        ctx.settings.WriteSetting(QStringLiteral("BTL"), QString::number(b));
        // Closed and switched only after all eight sends succeeded, so the delete command below
        // already goes out at the devices' new rate.
        session.close();
        ctx.link.setBaudRate(devlink::BaudRateForIndex(b));
        result.baudIndex = b;
    }
    ctx.prompts.ShowPrompt(kDeletingText);
    ctx.clock.pause(kBeforeDeletePauseMs);
    if (choice.deleteBootCaptions) {
        // Reopens the port after a baud change, or opens it for the first time when only deletion
        // was chosen.
        if (session.open() && session.write(devlink::DeleteBootCaptionsCommand()))
            ctx.clock.pause(kAfterDeletePauseMs);
    }
    ctx.prompts.HidePrompt();
    session.close();
    result.fault = session.fault();
    // A fault while deleting leaves done false, yet baudIndex and statusText stay set, because the
    // rate change has already been stored.
    result.done = result.fault == 0;
    return result;
}

} // namespace devices
