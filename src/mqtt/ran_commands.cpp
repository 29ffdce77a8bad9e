/*
 * Keeps the results of commands already run in memory and in one file per site, so that a repeated
 * id can be looked up after a restart. The constructor loads the file, and remember appends, trims
 * and rewrites it whole.
 */
#include "mqtt/ran_commands.h"

#include "platform/text_files.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mqtt {

RanCommands::RanCommands(const QString &folder, const QString &site)
    : folder_(folder), fileName_(QStringLiteral("mqtt-ran-%1.txt").arg(site))
{
    const auto bytes = platform::readFileBytes(folder_, fileName_);
    if (!bytes)
        return;
    for (const QByteArray &line : bytes->split('\n')) {
        // Trimming takes off the carriage return that splitting at the line feed leaves behind.
        const QByteArray json = line.trimmed();
        const QJsonValue id = QJsonDocument::fromJson(json).object().value(QStringLiteral("id"));
        // A damaged line costs that one id, not the others.
        if (id.isString())
            entries_.append({id.toString(), json});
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
