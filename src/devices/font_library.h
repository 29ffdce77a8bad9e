#pragma once
// "下载字库": replaces the devices' font library with a font file, in two
// steps: erase (5A 5B FF 90 00, acknowledged with 55 when done), then 51
// blocks of 4096 bytes (5A 5B FF 91 k and the block, each acknowledged).
// Both go to every device on the line, and every device acknowledges: one or
// more 55 bytes and nothing else is the acknowledgement.

#include "operation/operation_context.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace devices {

inline constexpr int kFontBlocks = 51;
inline constexpr int kFontLibraryBytes = kFontBlocks * 4096;   // 208896
inline constexpr int kEraseReplyLimitMs = 58550;
inline constexpr int kBlockReplyLimitMs = 5500;
inline constexpr int kAfterBlockPauseMs = 20;

// What of a font file goes to the devices: its first 51 blocks. A longer
// file (a 16x16 GB2312 font file is 267616 bytes) sends those and no more; a
// shorter one is refused, since the devices would keep whatever the erase
// left in the missing part.
struct FontLibrary {
    QByteArray bytes;      // the first kFontLibraryBytes of the file, or all of a shorter one
    qint64 fileSize = 0;   // the whole file

    FontLibrary() = default;
    // A whole file in hand.
    FontLibrary(const QByteArray &file) : bytes(file.left(kFontLibraryBytes)), fileSize(file.size()) {}
    FontLibrary(QByteArray firstBlocks, qint64 size) : bytes(std::move(firstBlocks)), fileSize(size) {}

    qint64 bytesNotSent() const { return qMax<qint64>(0, fileSize - kFontLibraryBytes); }
};

// The first 51 blocks of a file (never more is read), or nothing when it
// cannot be read.
std::optional<FontLibrary> ReadFontLibrary(const QString &path);

struct FontFile {
    QString path;                          // empty: the operator cancelled
    std::optional<FontLibrary> library;    // nothing: missing, unreadable or refused
};

// The open-file dialog, then the file read. A file shorter than one library
// is refused with a message before anything is sent.
FontFile ChooseFontFile(operation::OperationContext &ctx);
// The refusal of a file of size bytes.
QString FontSizeText(qint64 size);
// The same check for a library in hand: the message, or nothing when it fits.
std::optional<QString> CheckFontLibrary(const FontLibrary &library);

// Where a step is, for the progress window, called between the steps (and
// through the erase wait). Returns false when the operator asked to stop.
struct FontProgressState {
    int block = -1;             // the block about to be sent (0 to 50); -1 while erasing
    int blocks = kFontBlocks;
    int acknowledgements = -1;  // erase: 55s so far; blocks: those of the block before; -1 none yet
    qint64 waitedMs = 0;        // erase: the time waited so far
    QString text;               // what the progress window shows, lines split by \n
};
using FontProgress = std::function<bool(const FontProgressState &state)>;

enum class FontOutcome { NotSent, Done, NoAcknowledgement, Stopped, PortFault };

struct FontResult {
    FontOutcome outcome = FontOutcome::NotSent;
    QString chosenPath;      // the caption editor box shows it
    int failedBlock = -1;    // the block left unacknowledged, or the first not sent
    // Erase: the 55s received. Blocks: the fewest and the most any block got.
    int acknowledgements = 0;
    int mostAcknowledgements = 0;
    qint64 bytesNotSent = 0; // of a file longer than one library
};

// Erase: chooses the file, erases, waits for the acknowledgements, closes the
// port; "返回错误1" when they do not come, otherwise a message telling the
// operator to run the second step now.
FontResult EraseFontLibrary(operation::OperationContext &ctx, const FontProgress &progress = {});
// Blocks: chooses the file, sends the 51 blocks, "下载完成" or "返回错误2  k".
FontResult DownloadFontBlocks(operation::OperationContext &ctx, const FontProgress &progress = {});

// The same two steps with the file's bytes in hand. The erase alone shows no
// message when it succeeds; a library too short is refused like a file.
FontResult SendErase(operation::OperationContext &ctx, const FontProgress &progress = {});
FontResult SendFontBlocks(operation::OperationContext &ctx, const FontLibrary &library,
                          const FontProgress &progress = {});

// The progress lines; block counts from 0.
QString FontProgressText(int block, int blocks);
QString EraseProgressText(qint64 waitedMs, int acknowledgements);
QString BlockAcknowledgedText(int block, int acknowledgements);
// A file longer than one library: what is not sent.
QString FontCutText(qint64 fileSize);
// The erase done, with the acknowledgements counted.
QString EraseDoneText(int acknowledgements);
// The blocks stopped by the operator after this many were sent.
QString BlocksStoppedText(int blocksSent);

// Operator texts.
inline const QString kFontDialogTitle = QStringLiteral("下载字库");
inline const QString kFontFilter = QStringLiteral("All files (*.bin);;所有文件 (*)");
inline const QString kFontErrorTitle = QStringLiteral("错误");
inline const QString kEraseFailedText = QStringLiteral("返回错误1");
inline const QString kBlockFailedText = QStringLiteral("返回错误2  ");
inline const QString kFontDoneTitle = QStringLiteral("ok");
inline const QString kFontDoneText = QStringLiteral("下载完成");
inline const QString kFontProgressTitle = QStringLiteral("下载字库");
inline const QString kStopFontText = QStringLiteral("停止下载");
inline const QString kStopEraseText = QStringLiteral("停止等待");
inline const QString kEraseStoppedText =
    QStringLiteral("已停止等待擦除应答。设备可能仍在擦除字库，字库现在不完整，"
                   "请重新擦除，等擦除完成后再下载字库。");
// The accessible names of the two buttons.
inline const QString kEraseButtonName = QStringLiteral("下载字库第一步：擦除设备中的字库");
inline const QString kBlocksButtonName = QStringLiteral("下载字库第二步：下载字库文件");

} // namespace devices
