#include "mqtt/pending_commands.h"

#include "platform/text_files.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace mqtt {

namespace {

// "<CRC-16 of the payload, 4 hex digits> <the payload in base64>": a line
// changed by hand or by a disk fault does not pass for a command.
QByteArray Line(const QByteArray &payload)
{
    return QByteArray::number(qChecksum(payload), 16).rightJustified(4, '0') + ' ' + payload.toBase64() + "\r\n";
}

std::optional<QByteArray> ReadLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() < 5 || line.at(4) != ' ')
        return std::nullopt;
    bool ok = false;
    const uint crc = line.left(4).toUInt(&ok, 16);
    const auto decoded = QByteArray::fromBase64Encoding(line.mid(5), QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || !decoded || crc != qChecksum(decoded.decoded))
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

PendingCommands::PendingCommands(const QString &folder, const QString &site)
    : folder_(folder), fileName_(QStringLiteral("mqtt-pending-%1.txt").arg(site))
{
    // The fullest file is still one that is read.
    const auto bytes = platform::readFileBytes(folder_, fileName_, kMaxBytes);
    if (!bytes)
        return;
    QList<QByteArray> lines = bytes->split('\n');
    // Each line ends with a line end: after the last one nothing is left.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const auto payload = ReadLine(lines[i]);
        // A damaged line costs that one command, not those behind it.
        const qsizetype size = payload ? PendingLineSize(payload->size()) : 0;
        if (!payload || payload->size() > kMaxPayloadBytes || bytes_ + size > kMaxBytes) {
            damaged_.append(i + 1);
            continue;
        }
        payloads_.append(*payload);
        bytes_ += size;
    }
}

PendingCommands::Added PendingCommands::append(const QByteArray &payload)
{
    const qsizetype size = PendingLineSize(payload.size());
    if (payload.size() > kMaxPayloadBytes || bytes_ + size > kMaxBytes)
        return Added::Full;
    // A copy of its own: the caller's may be the client library's buffer.
    payloads_.append(QByteArray(payload.constData(), payload.size()));
    bytes_ += size;
    return write() ? Added::Written : Added::NotWritten;
}

qsizetype PendingCommands::heldBytes() const
{
    qsizetype held = 0;
    for (const QByteArray &payload : payloads_)
        held += payload.size();
    return held;
}

bool PendingCommands::removeFirst()
{
    if (payloads_.isEmpty())
        return true;
    bytes_ -= PendingLineSize(payloads_.takeFirst().size());
    return write();
}

bool PendingCommands::write() const
{
    if (payloads_.isEmpty()) {
        const QString path = QDir(folder_).filePath(fileName_);
        return !QFile::exists(path) || QFile::remove(path);
    }
    QByteArray file;
    for (const QByteArray &payload : payloads_)
        file += Line(payload);
    return platform::writeFileAtomic(folder_, fileName_, file);
}

} // namespace mqtt
