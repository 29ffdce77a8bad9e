#include "mqtt/pending_commands.h"

#include "platform/text_files.h"

#include <QDir>
#include <QFile>

namespace mqtt {

PendingCommands::PendingCommands(const QString &folder, const QString &site)
    : folder_(folder), fileName_(QStringLiteral("mqtt-pending-%1.txt").arg(site))
{
    const auto bytes = platform::readFileBytes(folder_, fileName_);
    if (!bytes)
        return;
    QList<QByteArray> lines = bytes->split('\n');
    // Written without a final line end; an editor may have added one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        // An empty line is an empty payload (refused as any other when run).
        const auto decoded =
            QByteArray::fromBase64Encoding(lines[i].trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        // A damaged line costs that one command, not those behind it.
        if (!decoded || decoded.decoded.size() > kMaxPayloadBytes + 1 || bytes_ + decoded.decoded.size() > kMaxBytes) {
            damaged_.append(i + 1);
            continue;
        }
        payloads_.append(decoded.decoded);
        bytes_ += decoded.decoded.size();
    }
}

PendingCommands::Added PendingCommands::append(const QByteArray &payload)
{
    const QByteArray kept = payload.left(kMaxPayloadBytes + 1);
    if (bytes_ + kept.size() > kMaxBytes)
        return Added::Full;
    payloads_.append(kept);
    bytes_ += kept.size();
    return write() ? Added::Written : Added::NotWritten;
}

bool PendingCommands::removeFirst()
{
    if (payloads_.isEmpty())
        return true;
    bytes_ -= payloads_.takeFirst().size();
    return write();
}

bool PendingCommands::write() const
{
    if (payloads_.isEmpty()) {
        const QString path = QDir(folder_).filePath(fileName_);
        return !QFile::exists(path) || QFile::remove(path);
    }
    QByteArray file;
    for (const QByteArray &payload : payloads_) {
        if (!file.isEmpty())
            file += "\r\n";
        file += payload.toBase64();
    }
    return platform::writeFileAtomic(folder_, fileName_, file);
}

} // namespace mqtt
