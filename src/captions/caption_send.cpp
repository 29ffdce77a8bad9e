/*
 * Takes a caption from the panel to the devices: SendCaption checks the request and picks a path
 * by mode, sendScrolling or sendStatic encodes the text, and a sender writes the frame. Each
 * sender opens its own port session, writes, drains, flashes the completion prompt and closes, in
 * that order. Failures come back as false or an empty optional, with the waiting prompt hidden on
 * the way out. The two mode functions fill the caller's CaptionSendResult and CaptionMemory by
 * reference, and touch them only after the port work has ended without a fault.
 */
#include "captions/caption_send.h"

#include "captions/caption_fit.h"
#include "captions/number_boxes.h"
#include "captions/timed_close.h"
#include "link/device_text_encoding.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/dialogs.h"

namespace captions {

namespace {

void showError(operation::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(devlink::kErrorTitle, text, platform::MessageIcon::Error);
}

// The four forms an operator leaves behind in an "empty" editor.
bool isEmptyCaption(const QString &text)
{
    // These are whole-string comparisons, so two spaces or two line ends count as a caption and go
    // through.
    return text.isEmpty() || text == QStringLiteral(" ") || text == QString(QChar(0x3000))
           || text == QStringLiteral("\r\n");
}

} // namespace

bool GDFS_ZK(operation::OperationContext &ctx, const devlink::Destination &destination,
             const QByteArray &codes, quint8 sendKind, quint8 fontCode)
{
    devlink::PortSession session = operation::PortSessionFor(ctx);
    // The chain stops at the first step that fails, so nothing is written to a port that did not
    // open and nothing is drained after a failed write.
    if (!session.open()
        || !session.write({{devlink::ScrollTextHeader(destination, sendKind), 20},
                           {devlink::ScrollTextSizeBlock(fontCode, quint16(codes.size())), 20},
                           {codes}})
        || !session.drain()) {
        ctx.prompts.HidePrompt();
        return false;
    }
    ctx.prompts.FlashPrompt(operation::kDoneText, 2000);
    // The result of the close is the result of the send: a failed close gives false although the
    // completion prompt is already up, and sendScrolling then treats it as a port fault.
    return session.close();
}

bool WriteBootScroll(devlink::PortSession &session, const devlink::Destination &destination,
                     quint8 fontCode, const QByteArray &codes, bool drainEachBlock)
{
    // Built before the header because the header announces the size of this payload, not the size
    // of the bare codes.
    const QByteArray payload = devlink::BootScrollPayload(codes);
    QList<devlink::FramePart> parts{
        {devlink::BootScrollHeader(destination, fontCode, quint16(payload.size())), 0, drainEachBlock}};
    // With no queue the block is left out altogether, so the frame has two parts instead of three.
    if (destination.queueCount() > 0)
        parts.append({devlink::QueueBlock(destination), 0, drainEachBlock});
    parts.append({payload, 0, drainEachBlock});
    // Opening, the final drain and the close belong to the caller, who owns the session.
    return session.write(parts);
}

std::optional<devlink::Destination> SendBootScrollText(operation::OperationContext &ctx,
                                                       const QByteArray &codes, quint8 fontCode,
                                                       const devlink::DestinationChoice &choice,
                                                       bool *portFault)
{
    // Cleared first so that the refusals below, which return the same empty optional as a fault,
    // leave it false. The pointer may be null, hence the test before each write.
    if (portFault)
        *portFault = false;
    if (codes.isEmpty()) {
        ctx.prompts.HidePrompt();
        showError(ctx, kBootScrollEmptyText);
        return std::nullopt;
    }
    // Counted in encoded bytes, not characters: 4000 bytes pass and 4001 are refused. Like the
    // empty check, this comes before the destination is resolved and before the port is touched.
    if (codes.size() > kBootScrollByteLimit) {
        ctx.prompts.HidePrompt();
        showError(ctx, kBootScrollTooLongText);
        return std::nullopt;
    }
    // Having no destination is not a port fault, so the flag stays false and sendScrolling still
    // remembers the text.
    const auto destination = operation::ResolveOrTell(ctx, choice);
    if (!destination) {
        ctx.prompts.HidePrompt();
        return std::nullopt;
    }
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !WriteBootScroll(session, *destination, fontCode, codes, false)
        || !session.drain()) {
        ctx.prompts.HidePrompt();
        if (portFault)
            *portFault = true;
        return std::nullopt;
    }
    ctx.prompts.FlashPrompt(operation::kDoneText, 2000);
    // A close that fails counts as a fault like a failed write, so the caller gets no destination
    // and starts no timed close.
    if (!session.close()) {
        if (portFault)
            *portFault = true;
        return std::nullopt;
    }
    return destination;
}

bool SendStaticText(operation::OperationContext &ctx, const devlink::Destination &destination,
                    const QByteArray &codes, const devlink::StaticTextOptions &options)
{
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()
        || !session.write({{devlink::StaticTextHeader(destination, options, quint16(codes.size())), 5},
                           {codes}})
        || !session.drain()) {
        ctx.prompts.HidePrompt();
        return false;
    }
    ctx.prompts.FlashPrompt(operation::kDoneText, 2000);
    // As in GDFS_ZK, a failed close turns the send into a failure, and sendStatic then records
    // nothing.
    return session.close();
}

namespace {

// Scrolling modes. The memory takes the text even when nothing went out (the
// queue was empty, the boot caption too long): the operator tried to send it.
// A port fault abandons the operation, memory included. The timed close
// follows only a caption that went out, so an empty queue is reported once.
void sendScrolling(operation::OperationContext &ctx, const CaptionSendRequest &request, int seconds,
                   CaptionMemory &memory, CaptionSendResult &result)
{
    // Encoded before the length check because the check works on the device codes, not on the
    // editor's text.
    const QByteArray codes = devlink::EncodeDeviceText(request.text);
    if (!ScrollTextFits(codes)) {
        ctx.prompts.HidePrompt();
        showError(ctx, kScrollTooLongText + QString::number(kScrollUnitLimit) + kScrollTooLongUnit);
        return;
    }
    ctx.prompts.ShowPrompt(operation::kSendingText);
    const quint8 font = FontCodeOf(request.mode);
    std::optional<devlink::Destination> sentTo;
    bool portFault = false;
    // The boot flag matters only with button 0; button 1 appends with 0x22 even when the flag is
    // set. The boot sender resolves the destination itself, so it is resolved here only for the
    // other branch and the operator is not told twice.
    if (request.button == 0 && request.boot) {
        sentTo = SendBootScrollText(ctx, codes, font, request.destination, &portFault);
    } else if (const auto destination = operation::ResolveOrTell(ctx, request.destination)) {
        const quint8 kind = request.button == 1 ? devlink::kScrollAppend : devlink::kScrollRefresh;
        if (GDFS_ZK(ctx, *destination, codes, kind, font))
            sentTo = destination;
        else
            portFault = true;
    } else {
        ctx.prompts.HidePrompt();
    }
    // Must come before recordSend: the empty optional alone cannot tell a fault from a refusal,
    // and only the refusal is remembered.
    if (portFault)
        return;
    memory.recordSend(request.mode, request.text);
    if (!sentTo)
        return;
    result.sent = true;
    result.countdownSeconds = StartTimedClose(ctx, seconds, true, *sentTo);
}

// Static modes: the destination and the layout are settled before the prompt
// shows; a caption the devices cannot hold is not remembered as sent.
void sendStatic(operation::OperationContext &ctx, const CaptionSendRequest &request, int seconds,
                CaptionMemory &memory, CaptionSendResult &result)
{
    // From here on the value is known to be 0 to 590, which the dereference and the 16-bit cast
    // further down rely on.
    const BoxValue vertical = NumberToSend(VerticalPositionRule(), request.options.verticalPosition,
                                           kVerticalPositionEmptyText, kVerticalPositionNegativeText);
    if (!vertical.value) {
        showError(ctx, vertical.message);
        return;
    }
    const auto destination = operation::ResolveOrTell(ctx, request.destination);
    if (!destination) {
        ctx.prompts.HidePrompt();
        return;
    }
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()) {
        ctx.prompts.HidePrompt();
        return;
    }
    const quint8 font = FontCodeOf(request.mode);
    const StaticLayout layout = LayoutStaticText(request.text, font, request.options.lineSpacing);
    // A warning does not stop the send, while a refusal does. Both are tested, so one layout can
    // show two messages.
    if (!layout.warning.isEmpty())
        ctx.dialogs.message(QString(), layout.warning, platform::MessageIcon::Error);
    if (!layout.refusal.isEmpty()) {
        ctx.dialogs.message(QString(), layout.refusal, platform::MessageIcon::Error);
        ctx.prompts.HidePrompt();
        // The port was opened before the layout was worked out, so this exit has to close it.
        session.close();
        return;
    }
    ctx.prompts.ShowPrompt(operation::kSendingText);
    devlink::StaticTextOptions options;
    options.fontCode = font;
    options.lineSpacing = quint8(request.options.lineSpacing);
    options.horizontalOffset = quint8(request.options.horizontalOffset);
    options.verticalPosition = quint16(*vertical.value);
    options.brightness = quint8(request.options.brightness);
    options.background = quint8(request.options.background);
    options.storeAsBoot = request.boot;
    // The seconds were limited to 60000 in SendCaption, which fits the 16 bits of this field.
    options.autoCloseSeconds = quint16(seconds);
    // The devices get the laid-out text, but the memory below keeps the operator's own text,
    // without the changes made by the layout.
    if (!SendStaticText(ctx, *destination, devlink::EncodeStaticText(layout.text), options))
        return;
    memory.recordSend(request.mode, request.text);
    result.sent = true;
    result.countdownSeconds = StartTimedClose(ctx, seconds, false, *destination);
}

} // namespace

CaptionSendResult SendCaption(operation::OperationContext &ctx, const CaptionSendRequest &request,
                              CaptionMemory &memory)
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
    // An empty box means 0 seconds. The text is replaced in the result, so the caller gets "0"
    // back even if a later step refuses the caption.
    if (result.autoCloseText.isEmpty())
        result.autoCloseText = QStringLiteral("0");
    const BoxValue seconds = NumberToSend(AutoCloseSecondsRule(), result.autoCloseText, QString(),
                                          kAutoCloseNegativeText);
    if (!seconds.value) {
        showError(ctx, seconds.message);
        return result;
    }
    // A mode outside the four matches neither test: nothing goes out and the result keeps sent as
    // false.
    if (IsScrollMode(request.mode))
        sendScrolling(ctx, request, *seconds.value, memory, result);
    else if (IsStaticMode(request.mode))
        sendStatic(ctx, request, *seconds.value, memory, result);
    return result;
}

} // namespace captions
