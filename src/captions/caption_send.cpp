#include "captions/caption_send.h"

#include "captions/caption_fit.h"
#include "captions/number_boxes.h"
#include "captions/timed_close.h"
#include "link/block_io.h"
#include "link/device_link.h"
#include "link/device_text_encoding.h"
#include "link/hex_text.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/prompts.h"

namespace captions {

namespace {

void showError(shell::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(devlink::kErrorTitle, text, platform::MessageIcon::Error);
}

// Writes one part of a frame; on a port fault shows it, closes the port and
// hides the sending prompt, so the caller only has to stop.
bool writePart(shell::OperationContext &ctx, const QByteArray &bytes)
{
    if (const int fault = devlink::WriteBlocks(ctx.link, bytes)) {
        ctx.link.ShowSerialError(fault);
        ctx.link.ClosePort();
        ctx.prompts.HidePrompt();
        return false;
    }
    return true;
}

bool openPort(shell::OperationContext &ctx)
{
    if (ctx.link.OpenPortIfClosed())
        return true;
    ctx.prompts.HidePrompt();
    return false;
}

// The four forms an operator leaves behind in an "empty" editor.
bool isEmptyCaption(const QString &text)
{
    return text.isEmpty() || text == QStringLiteral(" ") || text == QString(QChar(0x3000))
           || text == QStringLiteral("\r\n");
}

} // namespace

bool GDFS_ZK(shell::OperationContext &ctx, const devlink::Destination &destination,
             const QString &text, quint8 sendKind, quint8 fontCode)
{
    const QByteArray codes = devlink::fromHexText(devlink::EncodeDeviceText(text));
    if (!openPort(ctx))
        return false;
    if (!writePart(ctx, devlink::ScrollTextHeader(destination, sendKind)))
        return false;
    ctx.clock.pause(20);
    if (!writePart(ctx, devlink::ScrollTextSizeBlock(fontCode, quint16(codes.size()))))
        return false;
    ctx.clock.pause(20);
    if (!writePart(ctx, codes))
        return false;
    ctx.prompts.FlashPrompt(shell::kDoneText, 2000);
    return ctx.link.ClosePort() == 0;
}

bool WriteBootScroll(shell::OperationContext &ctx, const devlink::Destination &destination,
                     quint8 fontCode, const QByteArray &codes, bool drainEachBlock)
{
    const QByteArray payload = devlink::BootScrollPayload(codes);
    QList<QByteArray> parts{devlink::BootScrollHeader(destination, fontCode, quint16(payload.size()))};
    if (destination.queueCount() > 0)
        parts << devlink::QueueBlock(destination);
    parts << payload;
    for (const QByteArray &part : parts) {
        if (!writePart(ctx, part))
            return false;
        if (drainEachBlock)
            ctx.link.WaitOutputDrained();
    }
    return true;
}

std::optional<devlink::Destination> SendBootScrollText(shell::OperationContext &ctx,
                                                       const QString &text, quint8 fontCode,
                                                       const DestinationSource &resolve,
                                                       bool *portFault)
{
    if (portFault)
        *portFault = false;
    if (text.isEmpty()) {
        ctx.prompts.HidePrompt();
        showError(ctx, kBootScrollEmptyText);
        return std::nullopt;
    }
    const QString hex = devlink::EncodeDeviceText(text);
    if (hex.size() > kBootScrollHexLimit) {
        ctx.prompts.HidePrompt();
        showError(ctx, kBootScrollTooLongText);
        return std::nullopt;
    }
    const auto destination = resolve();
    if (!destination) {
        ctx.prompts.HidePrompt();
        return std::nullopt;
    }
    const bool written = openPort(ctx)
                         && WriteBootScroll(ctx, *destination, fontCode, devlink::fromHexText(hex), false);
    if (written)
        ctx.prompts.FlashPrompt(shell::kDoneText, 2000);
    if (!written || ctx.link.ClosePort() != 0) {
        if (portFault)
            *portFault = true;
        return std::nullopt;
    }
    return destination;
}

bool SendStaticText(shell::OperationContext &ctx, const devlink::Destination &destination,
                    const QString &laidOutText, const devlink::StaticTextOptions &options)
{
    const QByteArray codes = devlink::fromHexText(devlink::EncodeStaticText(laidOutText));
    if (!openPort(ctx))
        return false;
    if (!writePart(ctx, devlink::StaticTextHeader(destination, options, quint16(codes.size()))))
        return false;
    ctx.clock.pause(5);
    if (!writePart(ctx, codes))
        return false;
    ctx.prompts.FlashPrompt(shell::kDoneText, 2000);
    return ctx.link.ClosePort() == 0;
}

namespace {

// Scrolling modes. The memory takes the text even when nothing went out (the
// queue was empty, the boot caption too long): the operator tried to send it.
// A port fault abandons the operation, memory included. The timed close
// follows only a caption that went out, so an empty queue is reported once.
void sendScrolling(shell::OperationContext &ctx, const CaptionSendRequest &request, int seconds,
                   const DestinationSource &resolve, CaptionMemory &memory, CaptionSendResult &result)
{
    if (!ScrollTextFits(request.text)) {
        ctx.prompts.HidePrompt();
        showError(ctx, kScrollTooLongText + QString::number(kScrollUnitLimit) + kScrollTooLongUnit);
        return;
    }
    ctx.prompts.ShowPrompt(shell::kSendingText);
    const quint8 font = FontCodeOf(request.mode);
    std::optional<devlink::Destination> sentTo;
    bool portFault = false;
    if (request.button == 0 && request.boot) {
        sentTo = SendBootScrollText(ctx, request.text, font, resolve, &portFault);
    } else if (const auto destination = resolve()) {
        const quint8 kind = request.button == 1 ? devlink::kScrollAppend : devlink::kScrollRefresh;
        if (GDFS_ZK(ctx, *destination, request.text, kind, font))
            sentTo = destination;
        else
            portFault = true;
    } else {
        ctx.prompts.HidePrompt();
    }
    if (portFault)
        return;
    memory.recordSend(request.mode, request.text);
    if (!sentTo)
        return;
    result.sent = true;
    result.countdownSeconds =
        StartTimedClose(ctx, seconds, true, [&] { return sentTo; }).countdownSeconds;
}

// Static modes: the destination and the layout are settled before the prompt
// shows; a caption the devices cannot hold is not remembered as sent.
void sendStatic(shell::OperationContext &ctx, const CaptionSendRequest &request, int seconds,
                const DestinationSource &resolve, CaptionMemory &memory, CaptionSendResult &result)
{
    const BoxValue vertical = NumberToSend(VerticalPositionRule(), request.options.verticalPosition,
                                           kVerticalPositionEmptyText, kVerticalPositionNegativeText);
    if (!vertical.value) {
        showError(ctx, vertical.message);
        return;
    }
    const auto destination = resolve();
    if (!destination) {
        ctx.prompts.HidePrompt();
        return;
    }
    if (!openPort(ctx))
        return;
    const quint8 font = FontCodeOf(request.mode);
    const StaticLayout layout = LayoutStaticText(request.text, font, request.options.lineSpacing);
    if (!layout.warning.isEmpty())
        ctx.dialogs.message(QString(), layout.warning, platform::MessageIcon::Error);
    if (!layout.refusal.isEmpty()) {
        ctx.dialogs.message(QString(), layout.refusal, platform::MessageIcon::Error);
        ctx.prompts.HidePrompt();
        ctx.link.ClosePort();
        return;
    }
    ctx.prompts.ShowPrompt(shell::kSendingText);
    devlink::StaticTextOptions options;
    options.fontCode = font;
    options.lineSpacing = quint8(request.options.lineSpacing);
    options.horizontalOffset = quint8(request.options.horizontalOffset);
    options.verticalPosition = quint16(*vertical.value);
    options.brightness = quint8(request.options.brightness);
    options.background = quint8(request.options.background);
    options.storeAsBoot = request.boot;
    options.autoCloseSeconds = quint16(seconds);
    if (!SendStaticText(ctx, *destination, layout.text, options))
        return;
    memory.recordSend(request.mode, request.text);
    result.sent = true;
    result.countdownSeconds =
        StartTimedClose(ctx, seconds, false, [&] { return destination; }).countdownSeconds;
}

} // namespace

CaptionSendResult SendCaption(shell::OperationContext &ctx, const CaptionSendRequest &request,
                              const DestinationSource &resolve, CaptionMemory &memory)
{
    CaptionSendResult result;
    result.autoCloseText = request.autoCloseText;
    if (request.portListClosed) {
        showError(ctx, kPortClosedText);
        return result;
    }
    if (isEmptyCaption(request.text)) {
        showError(ctx, kEmptyCaptionText);
        return result;
    }
    if (result.autoCloseText.isEmpty())
        result.autoCloseText = QStringLiteral("0");
    const BoxValue seconds = NumberToSend(AutoCloseSecondsRule(), result.autoCloseText, QString(),
                                          kAutoCloseNegativeText);
    if (!seconds.value) {
        showError(ctx, seconds.message);
        return result;
    }
    if (IsScrollMode(request.mode))
        sendScrolling(ctx, request, *seconds.value, resolve, memory, result);
    else if (IsStaticMode(request.mode))
        sendStatic(ctx, request, *seconds.value, resolve, memory, result);
    return result;
}

} // namespace captions
