#pragma once
// Reassembles command frames from a byte stream that arrives in arbitrary
// pieces. Each command's header length, queue-count slot and payload length
// follow from its header fields (there is no length field or checksum on the
// wire), so a frame is only known complete once its layout is known.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace sim {

// One complete frame as it came off the line.
struct Frame {
    QByteArray bytes;          // the whole frame
    quint8 address = 0;        // byte 2
    quint8 code = 0;           // byte 3
    int headerLength = 0;      // start mark to the last header byte
    int queueCountAt = -1;     // index of the queue count, -1 when the command has none
    QByteArray queue;          // the queue addresses after the header
    QByteArray header() const { return bytes.left(headerLength); }
    QByteArray payload() const { return bytes.mid(headerLength + queue.size()); }
    quint8 at(int i) const { return quint8(bytes.at(i)); }
    int word(int i) const { return (at(i) << 8) | at(i + 1); }
};

// Something the reader threw away, with why.
struct Skipped {
    QByteArray bytes;
    QString reason;
};

struct ReadEvent {
    std::optional<Frame> frame;   // set for a frame, else skipped holds the rest
    Skipped skipped;
};

// The layout of a command once enough of its header is known.
struct Layout {
    int headerLength = 0;
    int queueCountAt = -1;
};

// Layout for the header bytes seen so far, from the command table of the
// frame builders. Returns nothing while fewer than 5 bytes are known; sets
// *error for an unknown code.
std::optional<Layout> layoutFor(const QByteArray &head, QString *error);

// Payload length once the header and the payload bytes seen so far are known:
// -1 when more payload is needed to tell (0x22 carries its length in the first
// payload bytes). Sets *error when the header makes no sense or asks for more
// than a device holds.
int payloadLength(const Frame &frame, const QByteArray &payloadSoFar, QString *error);

class FrameReader {
public:
    // A frame left incomplete for this long is dropped when the next bytes come.
    explicit FrameReader(qint64 silenceMs = 1000) : silenceMs_(silenceMs) {}

    QList<ReadEvent> feed(const QByteArray &bytes, qint64 nowMs);
    // Drops an incomplete frame after the silence limit; call on idle.
    QList<ReadEvent> poll(qint64 nowMs);
    void reset() { buffer_.clear(); }
    int pending() const { return int(buffer_.size()); }
    void setSilenceMs(qint64 ms) { silenceMs_ = ms; }

private:
    void parse(QList<ReadEvent> &out);
    void skip(QList<ReadEvent> &out, int count, const QString &reason);

    QByteArray buffer_;
    qint64 lastByteMs_ = 0;
    qint64 silenceMs_;
};

} // namespace sim
