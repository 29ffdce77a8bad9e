#pragma once
// Scroll picture-text messages: "下载字符" and "下载图片" store a row of
// 48 x 48 (large) or 32 x 32 (small) dot cells in one of a device's 30
// message slots with command 0x81, and the PC keeps a record of what it put
// into each slot in DXD.TXT (large) and DXX.TXT (small).

#include "link/command_frame.h"
#include "link/destination.h"
#include "operation/operation_context.h"
#include "pictures/picture_file.h"
#include "pictures/text_render.h"

#include <QtGui/QImage>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace settings {
class SettingsStore;
}

namespace pictures {

inline constexpr int kLargeCellSize = 48;
inline constexpr int kSmallCellSize = 32;
inline constexpr int kMaxLargeCells = 41;
inline constexpr int kMaxSmallCells = 94;
// 94 small cells; a picture beyond is refused before it is extended.
inline constexpr qint64 kMaxMessagePicturePixels = 96256;
inline constexpr int kMessageSlotCount = 30;

inline const QString kMessagePictureTooLargeText =
    QStringLiteral("这张图片太大了，图片的最大像素不能大于96256像素");
inline const QString kNoSlotRecordText = QStringLiteral("计算机无信息记录(设备端未知)");
inline const QString kSlotStoredText = QStringLiteral("操作完成！");

// 48 for large characters, 32 for small ones.
int MessageCellSize(bool small);

// The message refusing an image of this width (cells of cellSize), or nothing.
std::optional<QString> CheckMessageCells(int cellSize, int width);

// The message refusing a picture of this size for cells of cellSize: the
// height first, then the pixels; or nothing.
std::optional<QString> CheckMessagePicture(QSize size, int cellSize);

// The picture on white, widened to the next multiple of cellSize and made
// cellSize high; neither scaled nor moved. A picture higher than a cell is
// cut (the caller has refused it before).
QImage ExtendToCells(const QImage &picture, int cellSize);

// The message text without the line breaks at its end.
QString TrimTrailingBreaks(const QString &text);

// The message as the slot takes it: the text (trailing breaks removed) with
// six spaces for the width, rendered in the style. A null image when the
// text is too long for a canvas.
QImage RenderSlotMessage(const QString &text, const MessageStyle &style);

// The message as "下载字符" stores it: the image size and its cell-order bits.
// message holds the refusal of a message beyond the cells of its size.
struct MessageBits {
    QSize size;
    QByteArray cells;
    QString message;
};
MessageBits RenderSlotMessageBits(const QString &text, const MessageStyle &style);

// The lists of the panel accept typing; a typed entry has no place in them.
inline const QString kNoMessageSizeText = QStringLiteral("请选择字符大小");
inline const QString kNoZoomText = QStringLiteral("请选择缩放");
inline const QString kNoSlotText = QStringLiteral("请选择保存位置");
// The list positions of size, vertical offset, zoom and slot; the message
// (error icon, title "错误") of the first that is no item, or nothing.
std::optional<QString> CheckSlotChoices(int sizeIndex, int offsetIndex, int zoomIndex, int slotIndex);

// --- Slot records ------------------------------------------------------------

// The settings key of the record file: "DXD" large, "DXX" small.
QString SlotRecordKey(bool small);
// "[07]:" for slot 7, "[12]:" for slot 12.
QString SlotLabel(int slot);
// A message made from text: its line breaks each become one space.
QString TextSlotRecord(const QString &text);
// A message made from a picture: "(图片96 x 48) logo.bmp", the name without
// its folder and in half-width characters.
QString PictureSlotRecord(int extendedWidth, int cellSize, const QString &path);
// Full-width letters, digits, signs and the ideographic space as their
// half-width forms.
QString HalfWidth(const QString &text);

// The record file's lines once slot's line holds record. Without a file
// (nothing) every other line holds the no-record note. A file of fewer lines
// is completed with that note, one of more is cut to 30 lines.
QStringList UpdatedSlotLines(const std::optional<QStringList> &lines, int slot,
                             const QString &record);

// The first 35 characters of each line, CR LF between them.
QString SlotSummary(const QStringList &lines);

// Whether the summary goes into the caption editor for this send mode (the
// index of the send-mode list): "静止—大号字" (2) for the large file,
// "静止—小号字" (3) for the small one.
bool SummaryGoesToEditor(bool small, int sendMode);

// Rewrites the record file of that size with slot's line holding record;
// the summary of its lines.
QString UpdateSlotRecord(const settings::SettingsStore &store, bool small, int slot,
                         const QString &record);

// --- Sending -------------------------------------------------------------------

// The two writes of command 0x81: the header with the queue, then the cells
// with their tail and one mark per cell.
struct SlotMessageFrame {
    QByteArray header;
    QByteArray payload;
};
// image: cellSize high, a multiple of cellSize wide.
SlotMessageFrame BuildSlotMessageFrame(const devlink::Destination &destination,
                                       const QImage &image, int slot, bool small,
                                       bool showAtOnce, bool fromPicture);

// Open, the header, drained, the payload; once that has left the port too,
// "操作完成！", and the port is closed once the operator has closed the box.
// sent (when given) is called once the writes are over, fault or not, before
// the box shows. False when a
// port fault stopped it (shown once).
bool SendSlotMessage(operation::OperationContext &ctx, const SlotMessageFrame &frame,
                     const std::function<void()> &sent = {});

// What the panel chose.
struct SlotTarget {
    bool small = false;          // "小号"
    int slot = 1;                // 1 to 30
    bool showAtOnce = true;      // "下载完毕立即显示"
};

struct SlotTextRequest {
    QString text;                // the message text box
    QString fontName;
    int zoom = 0;                // -20 to 20
    int verticalOffset = 0;      // -20 to 20
    bool bold = false;
    SlotTarget target;
    devlink::DestinationChoice destination;
};

struct PictureToSlotRequest {
    SlotTarget target;
    devlink::DestinationChoice destination;
    // The picture in hand (captionctl); none: the operator chooses a file.
    std::optional<PictureInHand> picture;
};

struct SlotDownloadResult {
    // "下载字符": the text box afterwards (its trailing breaks gone).
    QString messageText;
    // The record file was rewritten (the message fitted); summary holds its
    // lines for the caption editor. For "下载字符" the text is then the last
    // message text.
    bool recorded = false;
    QString summary;
    bool sent = false;
    // What went to the slot (once its frame was built): the image size and its cells
    // in cell order, as the payload carries them.
    QSize imageSize;
    QByteArray cells;
};

// The click of "下载字符".
SlotDownloadResult DownloadSlotText(operation::OperationContext &ctx,
                                      const SlotTextRequest &request);

// The click of "下载图片".
SlotDownloadResult DownloadPictureToSlot(operation::OperationContext &ctx,
                                         const PictureToSlotRequest &request);

} // namespace pictures
