#pragma once
// The commands an agent received and has not answered yet, in arrival order:
// the broker counts a command delivered as soon as it arrives, so a command
// waiting behind a long one would be gone if the agent were killed. Each is
// written here before anything else is done with it and removed once its
// result is kept among the ran commands; at start the agent runs what is
// left. A small file in the settings folder, one payload a line in base64
// after its checksum, written whole and atomically; no file when nothing
// waits.

#include "mqtt/remote_command.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace mqtt {

class PendingCommands {
public:
    // A payload is kept up to one byte past the payload limit: a larger one
    // is refused all the same. Its line: checksum, space, base64, line end.
    static constexpr qsizetype kMaxLineBytes = 5 + (kMaxPayloadBytes + 1 + 2) / 3 * 4 + 2;
    // The file holds at most this many of the largest lines (or any number
    // of smaller ones within their bytes).
    static constexpr int kMaxFullPayloads = 8;
    static constexpr qsizetype kMaxBytes = kMaxLineBytes * kMaxFullPayloads;

    // Reads the site's file in the folder, when there is one.
    PendingCommands(const QString &folder, const QString &site);

    QList<QByteArray> payloads() const { return payloads_; }
    // The lines (counted from 1) found damaged when the file was read.
    QList<int> damagedLines() const { return damaged_; }

    enum class Added { Written, NotWritten, Full };
    // Full: the payload would take the file past its bound and is not kept.
    // NotWritten: kept, but the file could not be written.
    Added append(const QByteArray &payload);
    // Drops the oldest; false when the file could not be written.
    bool removeFirst();

    QString fileName() const { return fileName_; }

private:
    bool write() const;

    QString folder_;
    QString fileName_;
    QList<QByteArray> payloads_;
    qsizetype bytes_ = 0;
    QList<int> damaged_;
};

} // namespace mqtt
