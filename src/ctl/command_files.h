#pragma once
// The files a command names (--file, picture FILE, slot N picture FILE,
// font-library FILE): which words they are and their bytes, read within
// what the command can use. A command received over the broker carries
// them; the site's own files are never opened for it.

#include "ctl/arguments.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace ctl {

enum class FileKind { Text, Picture, FontLibrary };

struct FileWord {
    QString word;   // the path as the command line gives it
    FileKind kind;
};
// The words of a parsed command that name files, in order.
QList<FileWord> FileWords(const Invocation &invocation);

// The most of a file the command takes. Text: 2000 characters at 4 bytes
// each (UTF-8; GBK takes 2), a byte-order mark and a last line end. A font
// file longer than its 51 blocks sends those, so only they are read.
inline constexpr qint64 kMaxTextFileBytes = 3 + 4 * 2000 + 2;
inline constexpr qint64 kMaxPictureFileBytes = 16 * 1024 * 1024;
qint64 FileCap(FileKind kind);

struct FileContent {
    QByteArray bytes;   // at most the cap
    qint64 size = 0;    // the whole file's; more than bytes only for a font file cut
};
struct FileRead {
    std::optional<FileContent> content;
    QString message;   // why not, when there is no content
};
// Checks the size before anything is read, and never reads more than the
// cap and one byte: a file's size can lie (/proc reports 0).
FileRead ReadCommandFile(const QString &path, FileKind kind);
// The same check for bytes that came with a command.
std::optional<QString> CheckFileContent(const QString &word, FileKind kind, const FileContent &content);

// A received command's files, by the word they stand for.
using CommandFiles = QMap<QString, FileContent>;

inline const QString kFileMissingText = QStringLiteral("文件不存在：%1");
inline const QString kFileTooLargeText = QStringLiteral("文件超过 %1 字节，未读取：%2");
inline const QString kFontUnreadableText = QStringLiteral("无法读取字库文件：");
inline const QString kFileNotCarriedText =
    QStringLiteral("命令中的文件没有随命令送来：站点代理不读取站点电脑上的文件，未执行");

} // namespace ctl
