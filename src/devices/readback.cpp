/*
 * Finds out at which baud rate each channel answers by trying the eight rates in turn, and reads
 * its address and version there. ParameterReadback shows the report that ReadBothChannels puts
 * together from one ReadChannel call per channel. The link's baud rate is shared state: a channel
 * that answers fully leaves the link at its rate, otherwise the rate from before that channel
 * comes back.
 */
#include "devices/readback.h"

#include "link/block_io.h"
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

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kBaudKey = QStringLiteral("BTL");
} // namespace

QString VersionText(quint8 version)
{
    // At most one zero goes in front: 7 gives "07", 42 gives "042" and 105 stays "105".
    return (version < 100 ? QStringLiteral("0") : QString()) + QString::number(version);
}

QString ReadbackProgressText(int channel, int baudIndex)
{
    return QStringLiteral("正在读出第%1路，试波特率%2BPS（第%3个，共8个）…")
        .arg(channel + 1)
        .arg(devlink::BaudRateForIndex(baudIndex))
        .arg(baudIndex + 1);
}

ChannelReadback ReadChannel(operation::OperationContext &ctx, int channel, const ReadbackProgress &progress)
{
    ChannelReadback result;
    // Put back at the end when no rate brought both answers, also after a stop or a port fault.
    const int remembered = ctx.link.baudRate();
    devlink::PortSession session = operation::PortSessionFor(ctx);
    const quint8 c = quint8(channel);
    for (int i = 0; i < 8 && session.ok(); ++i) {
        if (progress && !progress(channel, i)) {
            result.stopped = true;
            break;
        }
        // The port is closed before the rate changes, so that each try opens it afresh at the new
        // rate.
        if (ctx.link.isOpen())
            session.close();
        ctx.link.setBaudRate(devlink::BaudRateForIndex(i));
        ctx.clock.pause(5);
        if (!session.open(5))
            break;
        if (!session.write(devlink::ReadAddressCommand(c)))
            break;
        const auto address = devlink::ReadReply(ctx.link, 1, kReadbackReplyLimitMs);
        // Silence counts as a wrong rate and not as a fault, so the next rate is tried.
        if (!address)
            continue;
        ctx.clock.pause(10);
        result.address = quint8(address->at(0));
        // Set before the version question, so the address outlasts a missing version; an answer at
        // a later rate replaces it.
        result.addressAnswered = true;
        if (!session.open() || !session.write(devlink::ReadVersionCommand(c)))
            break;
        const auto version = devlink::ReadReply(ctx.link, 1, kReadbackReplyLimitMs);
        if (!version)
            continue;
        result.found = true;
        result.baudIndex = i;
        result.version = quint8(version->at(0));
        ctx.settings.ensureFolder();
        // Stored only once address and version have both come; the link then stays at rate i.
        ctx.settings.WriteSettingAside(kBaudKey, QString::number(i), ctx.clock);
        session.close();
        const QString rate = devlink::BaudListItems().at(i);
        result.text = QStringLiteral("路成功读出!") + QStringLiteral("    版本号V") + VersionText(result.version)
                      + QStringLiteral("、  波特率") + rate + QStringLiteral(" BPS") + QStringLiteral("、  地址码")
                      + QString::number(result.address) + QStringLiteral(" (十进制)");
        return result;
    }
    session.close();
    result.fault = session.fault();
    ctx.link.setBaudRate(remembered);
    result.text = kChannelFailedText;
    return result;
}

ReadbackResult ParameterReadback(operation::OperationContext &ctx, bool portListClosed,
                                 const ReadbackProgress &progress)
{
    ReadbackResult result = ReadBothChannels(ctx, portListClosed, progress);
    // A stopped readback still shows its report, with the lines gathered up to the stop.
    if (result.ran && result.fault == 0)
        ctx.dialogs.message(QString(), result.report, platform::MessageIcon::None);
    return result;
}

ReadbackResult ReadBothChannels(operation::OperationContext &ctx, bool portListClosed,
                                const ReadbackProgress &progress)
{
    ReadbackResult result;
    if (portListClosed) {
        ctx.dialogs.message(QString(), kNoPortText, platform::MessageIcon::Error);
        return result;
    }
    if (!ctx.dialogs.question(QString(), kReadbackQuestion, true))
        return result;
    result.ran = true;
    ctx.prompts.ShowPrompt(kReadingOutText);
    // The second channel's address and rate replace the first's in the result; if it stays silent,
    // the first's remain.
    for (int c = 0; c < kReadbackChannels; ++c) {
        const ChannelReadback channel = ReadChannel(ctx, c, progress);
        // An address a channel gave stays in the address box even when its
        // version question then went unanswered.
        if (channel.addressAnswered)
            result.addressBoxText = QString::number(channel.address);
        if (channel.fault) {
            // Shown already; a report of silent channels would mislead.
            result.fault = channel.fault;
            // The early return needs its own HidePrompt, or the reading prompt would stay up.
            ctx.prompts.HidePrompt();
            return result;
        }
        if (channel.stopped) {
            result.stopped = true;
            // This line stands in place of the stopped channel's own; an earlier channel's line is
            // kept.
            result.report += kReadbackStoppedText + kCrLf;
            break;
        }
        result.report += QStringLiteral("第") + QString::number(c + 1) + QStringLiteral("路：") + channel.text + kCrLf;
        if (channel.found)
            result.statusText = operation::LinkStatusText(ctx.link.portItemText(),
                                                          devlink::BaudListItems().at(channel.baudIndex));
    }
    ctx.prompts.HidePrompt();
    return result;
}

} // namespace devices
