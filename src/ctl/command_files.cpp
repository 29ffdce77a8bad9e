/*
 * Works out which words of a parsed command name files, limits how much of each kind may be read,
 * and delivers the bytes with the file's full size. Bytes come from disk through ReadCommandFile
 * or arrive with a received command and pass CheckFileContent; both take their limit from FileCap.
 * Nothing is kept between calls.
 */
#include "ctl/command_files.h"

#include "devices/font_library.h"

#include <QFile>
#include <QFileInfo>

namespace ctl {

QList<FileWord> FileWords(const Invocation &inv)
{
    QList<FileWord> files;
    const QString &c = inv.command;
    if (c == QLatin1String("picture") && !inv.words.isEmpty())
        files.append({inv.words.first(), FileKind::Picture});
    else if (c == QLatin1String("font-library") && !inv.words.isEmpty())
        files.append({inv.words.first(), FileKind::FontLibrary});
    else if (c == QLatin1String("slot") && inv.words.value(1) == QLatin1String("picture") && inv.words.size() >= 3)
        files.append({inv.words.at(2), FileKind::Picture});
    // "slot 3 text --file a.txt" gives a.txt as Text; beside a command not named here, --file adds
    // nothing.
    if (inv.has(QStringLiteral("file"))
        && (c == QLatin1String("send") || c == QLatin1String("logo")
            || (c == QLatin1String("slot") && inv.words.value(1) == QLatin1String("text"))))
        files.append({inv.value(QStringLiteral("file")), FileKind::Text});
    return files;
}

qint64 FileCap(FileKind kind)
{
    switch (kind) {
    case FileKind::Text: return kMaxTextFileBytes;
    case FileKind::Picture: return kMaxPictureFileBytes;
    case FileKind::FontLibrary: break;
    }
    return devices::kFontLibraryBytes;
}

FileRead ReadCommandFile(const QString &path, FileKind kind)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {std::nullopt, kFileMissingText.arg(path)};
    const QString absolute = info.absoluteFilePath();
    // Font files leave before the size check, because a longer one is cut to its blocks, not
    // refused.
    if (kind == FileKind::FontLibrary) {
        const auto library = devices::ReadFontLibrary(absolute);
        if (!library)
            return {std::nullopt, kFontUnreadableText + absolute};
        return {FileContent{library->bytes, library->fileSize}, QString()};
    }
    const qint64 cap = FileCap(kind);
    if (info.size() > cap)
        return {std::nullopt, kFileTooLargeText.arg(cap).arg(absolute)};
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, kFileMissingText.arg(absolute)};
    // The extra byte tells a file that just fits from one that is longer than its reported size:
    // for text the cap is 8005, so 8006 bytes read means too large.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap)
        return {std::nullopt, kFileTooLargeText.arg(cap).arg(absolute)};
    const qint64 size = bytes.size();
    return {FileContent{std::move(bytes), size}, QString()};
}

std::optional<QString> CheckFileContent(const QString &word, FileKind kind, const FileContent &content)
{
    // Only a font library may report more bytes than it carries; for the other kinds both numbers
    // must agree.
    if (content.bytes.size() > FileCap(kind) || content.size < content.bytes.size()
        || (kind != FileKind::FontLibrary && content.size != content.bytes.size()))
        return kFileTooLargeText.arg(FileCap(kind)).arg(word);
    return std::nullopt;
}

} // namespace ctl
