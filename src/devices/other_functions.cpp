/*
 * Sends the one-shot device commands and reads the diagnostic reply. Commands addressed to a
 * chosen destination go through SendParts, which resolves the destination, opens a port session,
 * writes the frame parts and closes. The video background and diagnostic commands take no
 * destination and run their own session. In all of them the result of closing the session decides
 * whether a port fault is reported.
 */
#include "devices/other_functions.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/hex_text.h"
#include "operation/port_faults.h"

namespace devices {

namespace {

// Resolves, opens, writes the parts, closes.
SwitchOutcome SendParts(operation::OperationContext &ctx, const devlink::DestinationChoice &choice,
                        const std::function<QList<devlink::FramePart>(const devlink::Destination &)> &parts)
{
    // An unresolved destination returns before a session exists, so the port is not touched.
    const auto destination = operation::ResolveOrTell(ctx, choice);
    if (!destination)
        return SwitchOutcome::NotSent;
    auto session = operation::PortSessionFor(ctx);
    if (session.open())
        session.write(parts(*destination));
    // The results of open and write are not returned separately; close runs after either one fails
    // too, and its answer covers the whole exchange.
    return session.close() ? SwitchOutcome::Sent : SwitchOutcome::PortFault;
}

} // namespace

bool IsDisplayFunction(int function)
{
    // Takes an int so that a number outside a byte is not narrowed first: 264 is refused here, but
    // as a quint8 it would become 8, CancelScrollPause. The gaps 11, 14 and 15 are refused too.
    switch (function) {
    case CancelScrollPause:
    case ScrollAndPauseOff:
    case ScrollAndPauseOn:
    case StaticCaptionOff:
    case StaticCaptionOn:
    case ScrollOn:
    case ScrollWithoutEnd:
        return true;
    default:
        return false;
    }
}

SwitchOutcome SendDisplayFunction(operation::OperationContext &ctx,
                                  const devlink::DestinationChoice &choice, quint8 function)
{
    return SendParts(ctx, choice, [function](const devlink::Destination &destination) {
        return QList<devlink::FramePart>{{devlink::DisplayFunctionCommand(destination, function)}};
    });
}

SwitchOutcome SendCaptionsSwitch(operation::OperationContext &ctx,
                                 const devlink::DestinationChoice &choice, bool on)
{
    return SendParts(ctx, choice, [on](const devlink::Destination &destination) {
        QList<devlink::FramePart> parts{{devlink::CaptionsSwitchHeader(destination, on)}};
        // The queue block follows the header only when the destination has queues; otherwise the
        // header is the whole command.
        if (destination.queueCount() > 0)
            parts.append({devlink::QueueBlock(destination), 0, true});
        return parts;
    });
}

SwitchOutcome RestartDevices(operation::OperationContext &ctx, const devlink::DestinationChoice &choice)
{
    return SendParts(ctx, choice, [](const devlink::Destination &destination) {
        // Unlike the captions switch, the header is a drained part of its own, sent out before the
        // queue block follows.
        QList<devlink::FramePart> parts{{devlink::RestartHeader(destination), 0, true}};
        if (destination.queueCount() > 0)
            parts.append({devlink::QueueBlock(destination), 0, true});
        return parts;
    });
}

std::optional<BootDisplaySet> BootDisplayForIndex(int index)
{
    // Two runs of four entries share the set numbers 0 to 3 and differ in save: entry 2 gives set
    // 2 saved, entry 7 gives set 7 - 5 = 2 unsaved. Entry 4 between them gives nothing, as does
    // -1.
    if (index >= 0 && index <= 3)
        return BootDisplaySet{true, quint8(index)};
    if (index >= 5 && index <= 8)
        return BootDisplaySet{false, quint8(index - 5)};
    return std::nullopt;
}

SwitchOutcome SendBootDisplaySet(operation::OperationContext &ctx,
                                 const devlink::DestinationChoice &choice, BootDisplaySet set)
{
    return SendParts(ctx, choice, [set](const devlink::Destination &destination) {
        QList<devlink::FramePart> parts{{devlink::BootDisplaySetHeader(destination, set.save, set.set)}};
        if (destination.queueCount() > 0)
            parts.append({devlink::QueueBlock(destination)});
        return parts;
    });
}

QStringList VideoBackgroundItems()
{
    // Entry 0 is external video, 1 to 8 the internal colours, 9 and 10 outline off and on.
    return {QStringLiteral("外屏"), QStringLiteral("内黑"), QStringLiteral("内蓝"),
            QStringLiteral("内红"), QStringLiteral("内品红"), QStringLiteral("内绿"),
            QStringLiteral("内青"), QStringLiteral("内黄"), QStringLiteral("内白"),
            QStringLiteral("不描边"), QStringLiteral("描边")};
}

bool SendVideoBackground(operation::OperationContext &ctx, quint8 choice)
{
    auto session = operation::PortSessionFor(ctx);
    if (session.open())
        session.write({{devlink::VideoBackgroundCommand(choice), 0, true}});
    return session.close();
}

QString ReadDiagnostic(operation::OperationContext &ctx, quint8 selector)
{
    const int length = devlink::DiagnosticReplyLength(selector);
    auto session = operation::PortSessionFor(ctx);
    std::optional<QByteArray> reply;
    // A selector with no reply length still has its command written, but nothing is read, so the
    // result is the failure text.
    if (session.open() && session.write(devlink::DiagnosticCommand(selector)) && length > 0)
        reply = devlink::ReadReply(ctx.link, length, kDiagnosticReplyLimitMs);
    const bool sound = session.close();
    // Judged after closing, so a port fault turns even a complete reply into the failure text.
    if (!sound || !reply)
        return kDiagnosticFailedText;
    return devlink::toHexText(*reply);
}

} // namespace devices
