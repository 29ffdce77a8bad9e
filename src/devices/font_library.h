#pragma once
// "下载字库": replaces the devices' font library with a font file, in two
// steps: erase (5A 5B FF 90 00, acknowledged with 55 when done), then 51
// blocks of 4096 bytes (5A 5B FF 91 k and the block, each acknowledged).
// Both go to every device on the line.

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

// Called before each block with its number (0 to 50) and the count (51).
// Returns false when the operator asked to stop: the block is not sent.
using FontProgress = std::function<bool(int block, int blocks)>;

struct FontFile {
    QString path;                       // empty: the operator cancelled
    std::optional<QByteArray> bytes;    // nothing: missing, unreadable or refused
};

// The open-file dialog, then the file read whole. A file that is not exactly
// one library long is refused with a message before anything is sent.
FontFile ChooseFontFile(operation::OperationContext &ctx);
// The refusal of a file of size bytes.
QString FontSizeText(qint64 size);
// The same check for bytes in hand: the message, or nothing when they fit.
std::optional<QString> CheckFontLibrary(const QByteArray &bytes);

enum class FontOutcome { NotSent, Done, NoAcknowledgement, Stopped, PortFault };

struct FontResult {
    FontOutcome outcome = FontOutcome::NotSent;
    QString chosenPath;      // the caption editor box shows it
    int failedBlock = -1;    // the block left unacknowledged, or the first not sent
};

// Erase: chooses the file, erases, waits for the acknowledgement, closes the
// port. "返回错误1" when it does not come.
FontResult EraseFontLibrary(operation::OperationContext &ctx);
// Blocks: chooses the file, sends the 51 blocks, "下载完成" or "返回错误2  k".
FontResult DownloadFontBlocks(operation::OperationContext &ctx, const FontProgress &progress = {});

// The same two steps with the file's bytes in hand; blocks of the wrong
// size are refused like a file.
FontResult SendErase(operation::OperationContext &ctx);
FontResult SendFontBlocks(operation::OperationContext &ctx, const QByteArray &library,
                          const FontProgress &progress = {});

// The progress line; block counts from 0.
QString FontProgressText(int block, int blocks);

// Operator texts.
inline const QString kFontDialogTitle = QStringLiteral("下载字库");
inline const QString kFontFilter = QStringLiteral("All files (*.bin)|*.bin");
inline const QString kFontErrorTitle = QStringLiteral("错误");
inline const QString kEraseFailedText = QStringLiteral("返回错误1");
inline const QString kBlockFailedText = QStringLiteral("返回错误2  ");
inline const QString kFontDoneTitle = QStringLiteral("ok");
inline const QString kFontDoneText = QStringLiteral("下载完成");
inline const QString kStopFontText = QStringLiteral("停止下载");

} // namespace devices
