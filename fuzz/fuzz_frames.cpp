// The virtual device's side of the line: whatever bytes arrive, in whatever
// pieces, the reader accounts for every byte (frames, skipped runs and what
// it still holds add up to the stream, in order), each frame's parts agree
// with its layout, cutting the stream differently gives the same frames, and
// the decoder describes every frame it is given.

#include "fuzz_support.h"

#include "sim/frame_decoder.h"
#include "sim/frame_reader.h"

#include <QList>

using fuzzing::Bytes;
using fuzzing::RemainingBytes;

namespace {

struct Run {
    QList<QByteArray> frames;
    QByteArray accounted;   // frames and skipped runs, in order
};

void take(Run &run, const QList<sim::ReadEvent> &events)
{
    for (const sim::ReadEvent &e : events) {
        if (e.frame) {
            run.frames << e.frame->bytes;
            run.accounted += e.frame->bytes;
        } else {
            FUZZ_CHECK(!e.skipped.bytes.isEmpty());
            FUZZ_CHECK(!e.skipped.reason.isEmpty());
            run.accounted += e.skipped.bytes;
        }
    }
}

void checkFrame(const sim::Frame &f)
{
    FUZZ_CHECK(f.bytes.size() >= 4 && f.headerLength >= 4 && f.headerLength <= f.bytes.size());
    FUZZ_CHECK(f.address == f.at(2) && f.code == f.at(3));
    if (f.queueCountAt >= 0) {
        FUZZ_CHECK(f.queueCountAt < f.headerLength);
        FUZZ_CHECK(f.queue.size() == f.at(f.queueCountAt));
        FUZZ_CHECK(f.queue == f.bytes.mid(f.headerLength, f.queue.size()));
    } else {
        FUZZ_CHECK(f.queue.isEmpty());
    }
    // The header, the queue and the payload make up the frame, and the
    // payload is as long as its header says.
    FUZZ_CHECK(f.header().size() + f.queue.size() + f.payload().size() == f.bytes.size());
    QString error;
    FUZZ_CHECK(sim::payloadLength(f, f.payload(), &error) == f.payload().size(), error);
    FUZZ_CHECK(error.isEmpty(), error);

    const sim::FrameInfo info = sim::describeFrame(f);
    const QString code = QStringLiteral("%1").arg(f.code, 2, 16, QLatin1Char('0')).toUpper();
    FUZZ_CHECK(info.command == QStringLiteral("0x") + code, info.command);
    FUZZ_CHECK(!info.meaning.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray cuts = Bytes(in, 8);
    const bool staticForm = in.ConsumeBool();
    const QByteArray stream = RemainingBytes(in);

    // All at once.
    sim::FrameReader whole;
    Run a;
    take(a, whole.feed(stream, 0));
    FUZZ_CHECK(a.accounted + stream.right(whole.pending()) == stream);

    // In pieces, with no silence between them.
    sim::FrameReader pieces;
    Run b;
    qsizetype at = 0;
    for (int i = 0; at < stream.size(); ++i) {
        const int n = cuts.isEmpty() ? 1 : 1 + quint8(cuts.at(i % cuts.size())) % 24;
        take(b, pieces.feed(stream.mid(at, n), i));
        at += n;
        FUZZ_CHECK(b.accounted.size() + pieces.pending() == qMin(at, stream.size()));
        FUZZ_CHECK(b.accounted == stream.left(b.accounted.size()));
    }
    FUZZ_CHECK(a.frames == b.frames, QString::number(a.frames.size()) + QLatin1Char('/') + QString::number(b.frames.size()));
    FUZZ_CHECK(whole.pending() == pieces.pending());

    // Silence drops what is left, looking for a later frame in it.
    take(a, whole.poll(5000));
    FUZZ_CHECK(whole.pending() == 0);
    FUZZ_CHECK(a.accounted == stream);

    // Every frame read again by itself is the same frame.
    for (const QByteArray &bytes : a.frames) {
        sim::FrameReader again;
        const QList<sim::ReadEvent> events = again.feed(bytes, 0);
        FUZZ_CHECK(events.size() == 1 && events.first().frame && again.pending() == 0);
        checkFrame(*events.first().frame);
    }

    // Device text: an odd trailing byte is dropped, a line break in static
    // text is one line.
    const QString text = sim::decodeDeviceText(stream, staticForm);
    if (!staticForm && stream.size() % 2 == 1)
        FUZZ_CHECK(text == sim::decodeDeviceText(stream.chopped(1), false));
    if (staticForm && stream.size() % 2 == 0 && !stream.contains(char(0xFF)))
        FUZZ_CHECK(sim::decodeDeviceText(stream + char(0xFF), true) == text + QLatin1Char('\n'));
    return 0;
}
