#pragma once
// The commands an agent ran, by id, with the result it sent: a repeated
// delivery is answered from here instead of going to the line again. A small
// file in the settings folder, one result JSON a line, the newest last,
// written whole and atomically; the oldest go when it grows past its bounds.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace mqtt {

class RanCommands {
public:
    static constexpr int kMaxEntries = 256;
    static constexpr int kMaxBytes = 512 * 1024;
    // A longer line in the file is taken as damaged and skipped (a result
    // that large is kept for this run only).
    static constexpr int kMaxLineBytes = 1024 * 1024;

    // Reads the site's file in the folder, when there is one.
    RanCommands(const QString &folder, const QString &site);

    std::optional<QByteArray> resultOf(const QString &id) const;
    // Keeps the result (compact JSON with its "id") and writes the file;
    // false when the file could not be written.
    bool remember(const QString &id, const QByteArray &result);

    int size() const { return int(entries_.size()); }
    QString fileName() const { return fileName_; }

private:
    QString folder_;
    QString fileName_;
    QList<QPair<QString, QByteArray>> entries_;
};

} // namespace mqtt
