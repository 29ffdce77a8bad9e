/*
 * Cuts a stream of received bytes into frames and reports what does not fit as skipped bytes, in
 * the order of arrival. feed first lets poll clear out a stalled frame, then appends the new bytes
 * and calls parse, which asks layoutFor for the header size and payloadLength for the rest. An
 * unfinished frame waits in buffer_ for the next call. feed and poll must be given times from the
 * same clock, since both measure silence against lastByteMs_.
 */
#include "sim/frame_reader.h"

#include "link/command_frame.h"

namespace sim {

namespace {

// Held as char, like the buffer's elements; an unsigned value above 127 would never equal a signed
// char.
constexpr char kMark0 = char(devlink::kFrameStart0);
constexpr char kMark1 = char(devlink::kFrameStart1);
// Starting from an empty QByteArray makes + append; adding the two chars alone would give an int.
const QByteArray kStartMark = QByteArray() + kMark0 + kMark1;

// What a device's buffers hold; a header asking for more is taken as noise.
constexpr int kMaxScrollText = 8000;
constexpr int kMaxStaticText = 8000;
// 8000 bytes of text plus the four payload bytes before it.
constexpr int kMaxBootPayload = 8004;
// A limit of its own beside the two sides: 33152 bytes are 296 rows of 112 bytes, so a picture
// within both side limits can still be too big.
constexpr int kMaxPictureBytes = 33152;
constexpr int kMaxPictureWidthBytes = 112;
constexpr int kMaxPictureHeight = 560;

} // namespace

// An empty result has two meanings: with error untouched, more bytes are needed; with error set,
// the bytes are noise.
std::optional<Layout> layoutFor(const QByteArray &head, QString *error)
{
    // Every command has at least one header byte, and the font library command needs it.
    if (head.size() < 5)
        return std::nullopt;
    const quint8 code = quint8(head.at(3));
    const auto layout = devlink::FrameLayoutFor(code, quint8(head.at(4)));
    if (!layout) {
        *error = QStringLiteral("unknown command code 0x%1").arg(code, 2, 16, QLatin1Char('0'));
        return std::nullopt;
    }
    // The table counts from the first header byte, the result from the start of the frame, hence
    // the 4. A count position of -1 still means no queue.
    return Layout{4 + layout->headerLength, layout->queueCountAt < 0 ? -1 : 4 + layout->queueCountAt};
}

// Returns -1 while bytes needed to work out the length are outstanding. On a bad header it sets
// error and returns 0. The caller must pass error in empty, as the last line tests it.
int payloadLength(const Frame &f, const QByteArray &payloadSoFar, QString *error)
{
    const auto layout = devlink::FrameLayoutFor(f.code, f.at(4));
    if (!layout || payloadSoFar.size() < layout->payloadPrefix)
        return -1;
    const QByteArray header = f.bytes.mid(4, layout->headerLength);
    const int length = devlink::PayloadLength(f.code, header, payloadSoFar.left(layout->payloadPrefix));
    if (length < 0) {
        *error = QStringLiteral("header of command 0x%1 makes no sense").arg(f.code, 2, 16, QLatin1Char('0'));
        return 0;
    }
    // The device's own buffers: a header asking for more is noise.
    switch (f.code) {
    case devlink::CmdScrollText:
        if (length - 3 > kMaxScrollText)
            *error = QStringLiteral("scroll text of %1 bytes is more than a device holds").arg(length - 3);
        break;
    case devlink::CmdStaticText:
        if (length > kMaxStaticText)
            *error = QStringLiteral("static text of %1 bytes is more than a device holds").arg(length);
        break;
    case devlink::CmdBootScrollText:
        if (length > kMaxBootPayload)
            *error = QStringLiteral("boot caption of %1 bytes is more than a device holds").arg(length);
        break;
    case devlink::CmdPictureTextMessage: {
        const int cells = f.at(5);
        const int maxCells = f.at(6) == 0 ? 41 : 94;
        // The cell count is sent twice, and both copies must agree, which helps to expose noise
        // that looks like a header.
        if (cells == 0 || cells > maxCells || f.at(10) != cells || f.at(7) > 29)
            *error = QStringLiteral("picture-text header out of range (cells %1/%2, size %3, slot %4)")
                         .arg(cells).arg(f.at(10)).arg(f.at(6)).arg(f.at(7));
        break;
    }
    case devlink::CmdStaticPicture: {
        const int widthBytes = f.at(4);
        const int height = f.word(5);
        if (widthBytes == 0 || widthBytes > kMaxPictureWidthBytes || height == 0
            || height > kMaxPictureHeight || length > kMaxPictureBytes)
            *error = QStringLiteral("picture of %1 x %2 is more than a device holds")
                         .arg(widthBytes * 8).arg(height);
        break;
    }
    default:
        break;
    }
    return error->isEmpty() ? length : 0;
}

QList<ReadEvent> FrameReader::feed(const QByteArray &bytes, qint64 nowMs)
{
    // Must run before the append, while lastByteMs_ still holds the old time; otherwise late bytes
    // would be joined to a stalled frame.
    QList<ReadEvent> out = poll(nowMs);
    if (!bytes.isEmpty()) {
        buffer_.append(bytes);
        lastByteMs_ = nowMs;
    }
    parse(out);
    return out;
}

QList<ReadEvent> FrameReader::poll(qint64 nowMs)
{
    QList<ReadEvent> out;
    // The sender went quiet in the middle of a frame: drop what we have, but
    // look again for a later start mark inside it.
    while (!buffer_.isEmpty() && nowMs - lastByteMs_ > silenceMs_) {
        // Searching from 1 passes over the mark at the front, so each round removes at least one
        // byte and the loop ends.
        const int next = int(buffer_.indexOf(kStartMark, 1));
        skip(out, next < 0 ? int(buffer_.size()) : next, QStringLiteral("frame cut short by silence"));
        parse(out);
    }
    return out;
}

void FrameReader::skip(QList<ReadEvent> &out, int count, const QString &reason)
{
    if (count <= 0)
        return;
    ReadEvent e;
    e.skipped.bytes = buffer_.left(count);
    e.skipped.reason = reason;
    buffer_.remove(0, count);
    // Runs of noise merge into one report.
    if (!out.isEmpty() && !out.last().frame && out.last().skipped.reason == reason)
        out.last().skipped.bytes.append(e.skipped.bytes);
    else
        out.append(e);
}

void FrameReader::parse(QList<ReadEvent> &out)
{
    for (;;) {
        if (buffer_.isEmpty())
            return;
        // Resynchronise on the next start mark.
        if (buffer_.at(0) != kMark0 || (buffer_.size() > 1 && buffer_.at(1) != kMark1)) {
            const int next = int(buffer_.indexOf(kStartMark, 1));
            if (next < 0) {
                // The last byte may be the first half of a mark whose second half is still to
                // come.
                const bool keepLast = buffer_.endsWith(kMark0);
                skip(out, int(buffer_.size()) - (keepLast ? 1 : 0), QStringLiteral("no start mark"));
                return;
            }
            skip(out, next, QStringLiteral("no start mark"));
            continue;
        }
        if (buffer_.size() < 4)
            return;
        QString error;
        const auto layout = layoutFor(buffer_.left(16), &error);
        if (!error.isEmpty()) {
            // Drops only the mark, not the length the header claims, so a real frame that starts
            // inside the rejected bytes is still found.
            skip(out, 2, error);
            continue;
        }
        if (!layout || buffer_.size() < layout->headerLength)
            return;
        Frame f;
        f.headerLength = layout->headerLength;
        f.queueCountAt = layout->queueCountAt;
        f.address = quint8(buffer_.at(2));
        f.code = quint8(buffer_.at(3));
        // The header alone is enough for now: the queue count and payload length are read from it.
        // The full frame replaces it below.
        f.bytes = buffer_.left(f.headerLength);
        const int queueCount = f.queueCountAt >= 0 ? f.at(f.queueCountAt) : 0;
        const int payloadStart = f.headerLength + queueCount;
        if (buffer_.size() < payloadStart)
            return;
        const QByteArray soFar = buffer_.mid(payloadStart);
        const int length = payloadLength(f, soFar, &error);
        if (!error.isEmpty()) {
            skip(out, 2, error);
            continue;
        }
        // soFar may run past this frame; the surplus stays in buffer_ for the next round.
        if (length < 0 || soFar.size() < length)
            return;
        f.bytes = buffer_.left(payloadStart + length);
        f.queue = f.bytes.mid(f.headerLength, queueCount);
        buffer_.remove(0, payloadStart + length);
        ReadEvent e;
        e.frame = f;
        out.append(e);
    }
}

} // namespace sim
