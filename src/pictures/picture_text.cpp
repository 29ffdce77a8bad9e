/*
 * Stores a message, typed text or a picture, in a numbered slot of the devices and keeps a text
 * record of what went into each slot. DownloadSlotText and DownloadPictureToSlot each produce an
 * image, check how many cells it takes, and meet in recordAndSend, which writes the record,
 * resolves the destination, builds the frame and sends it. The record is written first, so it
 * stays even when the send fails. RenderSlotMessageBits does the text rendering and the cell check
 * alone, with no dialogs, record or port.
 */
#include "pictures/picture_text.h"

#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_file.h"
#include "pictures/picture_lists.h"
#include "pictures/static_characters.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"

#include <QtGui/QPainter>

#include <QFileInfo>
#include <algorithm>

namespace pictures {

namespace {

const QString kSixSpaces = QStringLiteral("      ");

void showPlain(operation::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(QString(), text, platform::MessageIcon::None);
}

// The limits 41 and 94 are spelled out in the texts, so they have to be kept in step with
// kMaxLargeCells and kMaxSmallCells, which make the actual decision.
QString cellLimitText(int cellSize, qint64 cells)
{
    const QString lead = cellSize == kLargeCellSize
                             ? QStringLiteral("大号字不能存入超过41个字符，")
                             : QStringLiteral("小号字不能存入超过94个字符，");
    return lead + QStringLiteral("当前共有") + QString::number(cells) + QStringLiteral("字符");
}

// Stands in for the cell count when a text was too long to render and there is no image width to
// divide. Counts UTF-16 units, and is 0 when there are no lines.
int longestLine(const QString &text)
{
    qsizetype longest = 0;
    for (const QString &line : TextLines(text))
        longest = std::max(longest, line.size());
    return int(longest);
}

} // namespace

int MessageCellSize(bool small)
{
    return small ? kSmallCellSize : kLargeCellSize;
}

std::optional<QString> CheckMessageCells(int cellSize, int width)
{
    // Whole cells only: a width of 480 in cells of 48 is 10. Callers with a picture extend it
    // first, so that no part cell is dropped from the count.
    const int cells = width / cellSize;
    const int most = cellSize == kLargeCellSize ? kMaxLargeCells : kMaxSmallCells;
    if (cells > most)
        return cellLimitText(cellSize, cells);
    return std::nullopt;
}

// Given to LoadPicture as its size check, so it runs on the size in the file's header before
// decoding. A picture lower than the cell passes; ExtendToCells fills the rest.
std::optional<QString> CheckMessagePicture(QSize size, int cellSize)
{
    const int height = size.height();
    if (cellSize == kLargeCellSize && height > kLargeCellSize)
        return QStringLiteral("选择大号字符时图片的高度不能大于48像素，当前图片高度为") +
               QString::number(height) + QStringLiteral("像素");
    if (cellSize == kSmallCellSize && height > kSmallCellSize)
        return QStringLiteral("选择小号字符时图片的高度不能大于32像素，当前图片高度为") +
               QString::number(height) + QStringLiteral("像素");
    // Height alone does not bound a very wide picture. The product is taken in 64 bits because the
    // width is whatever the file claims.
    if (qint64(size.width()) * height > kMaxMessagePicturePixels)
        return kMessagePictureTooLargeText;
    return std::nullopt;
}

QImage ExtendToCells(const QImage &picture, int cellSize)
{
    // Rounds up to whole cells: 33 columns in cells of 32 give (33 + 31) / 32 * 32 = 64. The added
    // area is white, which packs as clear bits, and the picture stays at the top left.
    const int width = (picture.width() + cellSize - 1) / cellSize * cellSize;
    QImage out(std::max(width, cellSize), cellSize, QImage::Format_RGB32);
    out.fill(qRgb(255, 255, 255));
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

QString TrimTrailingBreaks(const QString &text)
{
    qsizetype end = text.size();
    // Takes off \r and \n in any mix, so "ab\r\n\r\n" becomes "ab" and a text of breaks alone
    // becomes empty. Breaks inside the text and trailing spaces stay.
    while (end > 0 && (text.at(end - 1) == QLatin1Char('\r') || text.at(end - 1) == QLatin1Char('\n')))
        --end;
    return text.left(end);
}

QImage RenderSlotMessage(const QString &text, const MessageStyle &style)
{
    // The spaces widen the canvas of the last line and draw nothing.
    return RenderMessageText(TrimTrailingBreaks(text) + kSixSpaces, style);
}

// Small and large messages have separate records. UpdateSlotRecord uses the same key for both
// reading and writing.
QString SlotRecordKey(bool small)
{
    return small ? QStringLiteral("DXX") : QStringLiteral("DXD");
}

QString SlotLabel(int slot)
{
    // Two digits with a leading zero: slot 3 gives "[03]:", five characters.
    return QStringLiteral("[%1]:").arg(slot, 2, 10, QLatin1Char('0'));
}

QString TextSlotRecord(const QString &text)
{
    QString record = text;
    // A slot has one line in the record, so a break inside the message must not start another:
    // "ab\r\ncd" is kept as "ab cd".
    record.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return record;
}

QString PictureSlotRecord(int extendedWidth, int cellSize, const QString &path)
{
    return QStringLiteral("(图片") + QString::number(extendedWidth) + QStringLiteral(" x ") +
           QString::number(cellSize) + QStringLiteral(") ") + HalfWidth(QFileInfo(path).fileName());
}

QString HalfWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The full-width forms lie 0xFEE0 above their ASCII characters: 0xFF21 becomes 0x41, "A".
        // The ideographic space 0x3000 is outside that range and is handled on its own.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

QStringList UpdatedSlotLines(const std::optional<QStringList> &lines, int slot,
                             const QString &record)
{
    QStringList out;
    // Slots count from 1 and list positions from 0. The result has one line per slot whatever was
    // read: missing lines get the empty-slot text, surplus ones are dropped, and with no stored
    // lines only the given slot has a record.
    for (int n = 1; n <= kMessageSlotCount; ++n) {
        if (n == slot)
            out << SlotLabel(n) + record;
        else if (lines && n <= lines->size())
            out << lines->at(n - 1);
        else
            out << SlotLabel(n) + kNoSlotRecordText;
    }
    return out;
}

QString SlotSummary(const QStringList &lines)
{
    QStringList heads;
    // The 35 characters include the five of the label, leaving 30 for the record.
    for (const QString &line : lines)
        heads << line.left(35);
    return heads.join(QStringLiteral("\r\n"));
}

bool SummaryGoesToEditor(bool small, int sendMode)
{
    constexpr int kStaticLarge = 2;   // "静止—大号字"
    constexpr int kStaticSmall = 3;   // "静止—小号字"
    // True only for the static mode of the same size: 3 for small, 2 for large.
    return sendMode == (small ? kStaticSmall : kStaticLarge);
}

QString UpdateSlotRecord(const settings::SettingsStore &store, bool small, int slot,
                         const QString &record)
{
    const QString key = SlotRecordKey(small);
    // The whole list is read, changed in one line and written back, so the records of the other
    // slots survive.
    const QStringList lines =
        UpdatedSlotLines(store.readLines(key + QStringLiteral(".TXT")), slot, record);
    store.ensureFolder();
    store.WriteSetting(key, lines.join(QStringLiteral("\r\n")));
    return SlotSummary(lines);
}

SlotMessageFrame BuildSlotMessageFrame(const devlink::Destination &destination,
                                       const QImage &image, int slot, bool small,
                                       bool showAtOnce, bool fromPicture)
{
    const int cellSize = MessageCellSize(small);
    devlink::PictureTextSlot slotBytes;
    // The count has to fit one byte; both download paths have passed CheckMessageCells before they
    // get here.
    slotBytes.cellCount = quint8(image.width() / cellSize);
    slotBytes.small = small;
    slotBytes.slotNumber = slot;
    slotBytes.showAtOnce = showAtOnce;
    const QByteArray cells = PackCells(image, cellSize, DarknessThreshold(0));
    return {devlink::PictureTextHeader(destination, slotBytes),
            devlink::PictureTextPayload(cells, slotBytes.cellCount, fromPicture)};
}

bool SendSlotMessage(operation::OperationContext &ctx, const SlotMessageFrame &frame,
                     const std::function<void()> &sent)
{
    devlink::PortSession session = operation::PortSessionFor(ctx);
    // Stops at the first step that fails, so nothing is written to a port that did not open.
    const bool written = session.open() && session.write({{frame.header, 0, true}, {frame.payload}})
                         && session.drain();
    // Called on success and failure alike, and before the message box, so a sending prompt is gone
    // by the time the operator has to answer the box.
    if (sent)
        sent();
    if (!written)
        return false;
    showPlain(ctx, kSlotStoredText);
    return session.close();
}

namespace {

// From the record on: the destination, the frame and the send. A picture
// download shows the sending prompt until the send is over.
void recordAndSend(operation::OperationContext &ctx, const SlotTarget &target,
                   const devlink::DestinationChoice &choice, const QImage &image,
                   const QString &record, bool fromPicture, SlotDownloadResult &result)
{
    // Only the picture path has put up a prompt; for text this does nothing.
    const auto hidePrompt = [&] {
        if (fromPicture)
            ctx.prompts.HidePrompt();
    };
    // Recorded before the destination is resolved, so the summary and the recorded flag are set
    // even when there is nowhere to send.
    result.summary = UpdateSlotRecord(ctx.settings, target.small, target.slot, record);
    result.recorded = true;
    const devlink::DestinationResult resolved = devlink::ResolveDestination(choice);
    if (!resolved.destination) {
        hidePrompt();
        ctx.dialogs.message(resolved.title, resolved.message, platform::MessageIcon::Error);
        return;
    }
    const SlotMessageFrame frame = BuildSlotMessageFrame(
        *resolved.destination, image, target.slot, target.small, target.showAtOnce, fromPicture);
    result.imageSize = image.size();
    // Keeps just the bytes the cells take: an image of 96 x 48 has 12 * 48 = 576, two cells of 288
    // each.
    result.cells = frame.payload.left(qsizetype(image.width() / 8) * image.height());
    result.sent = SendSlotMessage(ctx, frame, hidePrompt);
}

} // namespace

std::optional<QString> CheckSlotChoices(int sizeIndex, int offsetIndex, int zoomIndex, int slotIndex)
{
    // An index of -1, a list with nothing chosen, falls outside too. The offset and zoom lists
    // have 2 * 20 + 1 = 41 items, so 0 to 40 pass. The first list that fails gives the message.
    const auto within = [](int index, int count) { return index >= 0 && index < count; };
    if (!within(sizeIndex, 2))
        return kNoMessageSizeText;
    if (!within(offsetIndex, 2 * kMessageNoChangeIndex + 1))
        return kNoShiftText;
    if (!within(zoomIndex, 2 * kMessageNoChangeIndex + 1))
        return kNoZoomText;
    if (!within(slotIndex, kMessageSlotCount))
        return kNoSlotText;
    return std::nullopt;
}

MessageBits RenderSlotMessageBits(const QString &text, const MessageStyle &style)
{
    const QString message = TrimTrailingBreaks(text);
    const QImage image = RenderSlotMessage(message, style);
    // Without an image the size stays empty; with too many cells the size is given but no bits. An
    // empty message means the bits can be used.
    if (image.isNull())
        return {{}, {}, cellLimitText(style.cellSize, longestLine(message))};
    if (const auto refusal = CheckMessageCells(style.cellSize, image.width()))
        return {image.size(), {}, *refusal};
    return {image.size(), PackCells(image, style.cellSize, DarknessThreshold(0)), QString()};
}

SlotDownloadResult DownloadSlotText(operation::OperationContext &ctx,
                                      const SlotTextRequest &request)
{
    SlotDownloadResult result;
    const int cellSize = MessageCellSize(request.target.small);
    result.messageText = TrimTrailingBreaks(request.text);

    MessageStyle style;
    style.fontName = request.fontName;
    style.cellSize = cellSize;
    style.zoom = request.zoom;
    style.verticalOffset = request.verticalOffset;
    style.bold = request.bold;
    const QImage image = RenderSlotMessage(result.messageText, style);
    // A text too long for any canvas is far beyond the cells: each character
    // of its longest line counts one.
    const std::optional<QString> refusal =
        image.isNull() ? cellLimitText(cellSize, longestLine(result.messageText))
                       : CheckMessageCells(cellSize, image.width());
    // Refused before recordAndSend, so the slot's earlier record is left as it was.
    if (refusal) {
        ctx.dialogs.message(QString(), *refusal, platform::MessageIcon::Error);
        return result;
    }
    recordAndSend(ctx, request.target, request.destination, image,
                  TextSlotRecord(result.messageText), false, result);
    return result;
}

SlotDownloadResult DownloadPictureToSlot(operation::OperationContext &ctx,
                                         const PictureToSlotRequest &request)
{
    SlotDownloadResult result;
    const QString path =
        request.picture ? request.picture->name : ctx.dialogs.chooseOpenFile(kPictureDialogTitle, kPictureFilter);
    if (path.isEmpty() && !request.picture)
        return result;

    // Needed before loading, since the size check depends on the cell size.
    const int cellSize = MessageCellSize(request.target.small);
    ctx.prompts.ShowPrompt(operation::kSendingText);
    const auto check = [cellSize](QSize size) { return CheckMessagePicture(size, cellSize); };
    const LoadedPicture loaded = request.picture ? LoadPicture(*request.picture, check) : LoadPicture(path, check);
    if (!loaded.message.isEmpty()) {
        ctx.prompts.HidePrompt();
        showPlain(ctx, loaded.message);
        return result;
    }
    const QImage image = ExtendToCells(loaded.image, cellSize);
    // Checked after extending, because a part cell counts as a whole one: with cells of 48, a
    // width of 1969 becomes 2016, which is 42 cells and over the limit of 41.
    if (const auto refusal = CheckMessageCells(cellSize, image.width())) {
        ctx.prompts.HidePrompt();
        ctx.dialogs.message(QString(), *refusal, platform::MessageIcon::Error);
        return result;
    }
    // The record names the width after extension, and for a picture in hand the path is the name
    // that came with it.
    recordAndSend(ctx, request.target, request.destination, image,
                  PictureSlotRecord(image.width(), cellSize, path), true, result);
    return result;
}

} // namespace pictures
