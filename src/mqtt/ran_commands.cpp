#include "mqtt/ran_commands.h"

#include "platform/text_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace mqtt {

RanCommands::RanCommands(const QString &folder, const QString &site)
    : folder_(folder), fileName_(QStringLiteral("mqtt-ran-%1.txt").arg(site))
{
    // Line by line, each within its bound: a damaged line (too long, not
    // JSON, no id) costs that one id, not the whole file, and a file grown
    // huge is not taken into memory.
    QFile file(platform::findFileNoCase(folder_, fileName_));
    if (!file.open(QIODevice::ReadOnly))
        return;
    qsizetype bytes = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(kMaxLineBytes + 1);
        if (!line.endsWith('\n') && !file.atEnd()) {
            // Over the bound: skipped to its end, never held whole.
            while (!file.atEnd() && !file.readLine(64 * 1024).endsWith('\n')) {
            }
            continue;
        }
        QByteArray json = line.trimmed();
        json.squeeze();
        const QJsonValue id = QJsonDocument::fromJson(json).object().value(QStringLiteral("id"));
        if (!id.isString() || json.size() > kMaxLineBytes)
            continue;
        entries_.append({id.toString(), json});
        bytes += json.size() + 2;
        // The same bounds as when they were written; the newest stay.
        while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes > kMaxBytes))
            bytes -= entries_.takeFirst().second.size() + 2;
    }
}

std::optional<QByteArray> RanCommands::resultOf(const QString &id) const
{
    // remember does not replace an earlier entry with the same id, so the search runs from the
    // newest.
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
        if (it->first == id)
            return it->second;
    }
    return std::nullopt;
}

bool RanCommands::remember(const QString &id, const QByteArray &result)
{
    entries_.append({id, result});
    qsizetype bytes = 0;
    qsizetype keep = entries_.size();
    // Newest first until a bound is reached; the newest is always kept.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        // The 2 stands for the line end. With 257 small entries the loop breaks at index 0, keep
        // stays 256 and the oldest entry goes.
        bytes += entries_.at(i).second.size() + 2;
        if (i < entries_.size() - 1 && (bytes > kMaxBytes || entries_.size() - i > kMaxEntries))
            break;
        keep = entries_.size() - i;
    }
    entries_ = entries_.mid(entries_.size() - keep);
    QByteArray file;
    for (const auto &entry : entries_) {
        if (!file.isEmpty())
            file += "\r\n";
        file += entry.second;
    }
    return platform::writeFileAtomic(folder_, fileName_, file);
}

} // namespace mqtt
