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

// A payload's line in the file: checksum, space, base64, line end.
constexpr qsizetype PendingLineSize(qsizetype payloadBytes)
{
    return 5 + (payloadBytes + 2) / 3 * 4 + 2;
}

class PendingCommands {
public:
    // A payload past the payload limit is refused on arrival, never kept.
    static constexpr qsizetype kMaxLineBytes = PendingLineSize(kMaxPayloadBytes);
    // Room for one command of the largest size (one carrying a picture) and
    // this many ordinary ones of up to 64 KiB beside it, or any mix of
    // smaller ones within their bytes. What waits in memory is the same
    // payloads, so this bounds both.
    static constexpr qsizetype kOrdinaryPayloadBytes = 64 * 1024;
    static constexpr int kOrdinaryPayloads = 8;
    static constexpr qsizetype kMaxBytes = kMaxLineBytes + kOrdinaryPayloads * PendingLineSize(kOrdinaryPayloadBytes);

    // Reads the site's file in the folder, when there is one.
    PendingCommands(const QString &folder, const QString &site);

    QList<QByteArray> payloads() const { return payloads_; }
    // The oldest; empty when none waits.
    QByteArray first() const { return payloads_.value(0); }
    // The payloads' bytes in memory.
    qsizetype heldBytes() const;
    // The lines (counted from 1) found damaged when the file was read.
    QList<int> damagedLines() const { return damaged_; }

    enum class Added { Written, NotWritten, Full };
    // Full: the payload would take the file past its bound (or is past the
    // payload limit) and is not kept.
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
