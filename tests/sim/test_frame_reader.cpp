// Frame reassembly of the virtual device: frames in arbitrary pieces, noise
// between them, unknown codes and frames cut short by silence.

#include "link/hex_text.h"
#include "sim/frame_reader.h"

#include <QRandomGenerator>
#include <QtTest>

using sim::FrameReader;
using sim::ReadEvent;

namespace {

// Spaces are stripped before decoding, so the literals can be grouped by field, and even a space
// inside a byte does no harm.
QByteArray hex(const char *text)
{
    return devlink::fromHexText(QString::fromLatin1(text).remove(QLatin1Char(' ')));
}

// Feeds bytes in random pieces of 1 to maxPiece bytes, 1 ms apart.
QList<ReadEvent> feedInPieces(FrameReader &reader, const QByteArray &bytes, quint32 seed, int maxPiece)
{
    // A fixed seed gives the same cuts on each run, so a failing split can be repeated.
    QRandomGenerator rng(seed);
    QList<ReadEvent> out;
    qint64 now = 0;
    for (int at = 0; at < bytes.size();) {
        // bounded(maxPiece) gives 0 to maxPiece - 1, so a piece has at least one byte and the loop
        // moves on; qMin ends the last piece with the stream.
        const int piece = qMin(int(bytes.size()) - at, 1 + int(rng.bounded(maxPiece)));
        out += reader.feed(bytes.mid(at, piece), ++now);
        at += piece;
    }
    return out;
}

// Skip events are passed over and the order of the frames is kept, so a comparison also catches
// frames that come out swapped.
QStringList frameHexes(const QList<ReadEvent> &events)
{
    QStringList out;
    for (const ReadEvent &e : events)
        if (e.frame)
            out << devlink::toHexText(e.frame->bytes);
    return out;
}

// Joins the bytes of the skip events, so a test does not depend on how many events one stretch of
// noise is reported in.
QByteArray skippedBytes(const QList<ReadEvent> &events)
{
    QByteArray out;
    for (const ReadEvent &e : events)
        if (!e.frame)
            out += e.skipped.bytes;
    return out;
}

} // namespace

class FrameReaderTest : public QObject {
    Q_OBJECT
private slots:
    void reassemblesInPieces_data();
    void reassemblesInPieces();
    void queueAndPayloadSplit();
    void noiseBetweenFrames_data();
    void noiseBetweenFrames();
    void frameCutShortBySilence();
    void headerBeyondDeviceLimits_data();
    void headerBeyondDeviceLimits();
};

void FrameReaderTest::reassemblesInPieces_data()
{
    QTest::addColumn<QStringList>("frames");
    // Where a frame has a queue, its count stands in the header and the addresses follow: 02 at
    // the end of the second frame's header, then 03 and 07.
    QTest::newRow("maintenance and readback") << QStringList{
        "5A5BFF1300110 0", "5A5BFF13000802 0307", "5A5B05150500", "5A5BFF13000200",
        "5A5BFF110005", "5A5BFF177703", "5A5BFF150600", "5A5B0416 0102", "5A5BFF120000",
        "5A5BFF100102", "5A5B0584FE", "5A5B05905509", "5A5BFF9000", "5A5BFF8904", "5A5BFF1407"};
    QTest::newRow("scroll parameters, boot caption, timed close") << QStringList{
        "5A5B052000 1A022B02040A190B0400 01001E",
        "5A5BFF80000000080001 FE000004 BBB6D3AD",
        "5A5BFF24 00 0005 01"};
    // The three queue addresses, 03 0A C8, stand between the header and the text size 000004, so
    // the size can be found only once the queue count is known.
    QTest::newRow("scroll caption with queue 3 10 200") << QStringList{
        "5A5BFF22 03 00 030AC8 000004 D6D0CEC4"};
    QTest::newRow("static caption, auto close 60000, line 590") << QStringList{
        "5A5BFF23 00 00 05 03 024E 46 0007 00 EA60 A3C1A3C2FFA3C3"};
    QTest::newRow("picture-text blank cell") << QStringList{
        "5A5BFF81 01 01 00 00 01 00 01" + QString(576, QLatin1Char('0')) + "010101A1F2A1EE"};
    // 0C is the width in bytes, 12 x 8 = 96 dots; with 0002 lines that makes 24 data bytes, the 48
    // hex digits F.
    QTest::newRow("static picture 96 x 2 and parameters") << QStringList{
        "5A5BFF88 0C 0002 08 0096 30 00 00 00 0000" + QString(48, QLatin1Char('F')),
        "5A5BFF8B 08 0096 30 00 01 00"};
}

void FrameReaderTest::reassemblesInPieces()
{
    QFETCH(QStringList, frames);
    QByteArray stream;
    // Built by decoding and encoding again, so that the spaces of the rows do not count in the
    // comparison.
    QStringList expected;
    for (const QString &f : frames) {
        const QByteArray bytes = devlink::fromHexText(QString(f).remove(QLatin1Char(' ')));
        stream += bytes;
        expected << devlink::toHexText(bytes);
    }
    // The largest piece runs from 1 to 19 bytes: seed 6 gives 1 + 6 * 3 = 19, while seeds 7 and 14
    // give 1, the stream byte by byte.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        FrameReader reader;
        const auto events = feedInPieces(reader, stream, seed, 1 + int(seed % 7) * 3);
        QCOMPARE(frameHexes(events), expected);
        QCOMPARE(skippedBytes(events), QByteArray());
        QCOMPARE(reader.pending(), 0);
    }
}

void FrameReaderTest::queueAndPayloadSplit()
{
    // Queue 3, 7 on a captions-off frame: the queue addresses are the frame's.
    FrameReader reader;
    // The count says two addresses and none has come, so the reader must hold the header back.
    auto events = reader.feed(hex("5A5BFF1900 02"), 0);
    QVERIFY(events.isEmpty());
    // One piece ends the first frame and begins the next; the six bytes left over have to stay in
    // the reader for the font block.
    events = reader.feed(hex("0307 5A5BFF91 02"), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].frame->queue, hex("0307"));
    QCOMPARE(events[0].frame->code, quint8(0x19));
    // A font block is complete only with its 4096 data bytes.
    QVERIFY(reader.feed(QByteArray(4095, '\x5A'), 2).isEmpty());
    // The data ends in 5A 5B, a start mark. Inside a payload it must count as data, or the block
    // would be torn apart here.
    events = reader.feed(QByteArray(1, '\x5B'), 3);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].frame->payload().size(), 4096);
    QCOMPARE(events[0].frame->payload().right(2), hex("5A5B"));
}

void FrameReaderTest::noiseBetweenFrames_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QByteArray>("skipped");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage before and between") << hex("0011 5A 22 5A5BFF150600 FFFE 5A5B0416 0102 00")
        << QStringList{"5A5BFF150600", "5A5B04160102"} << hex("00115A22FFFE00") << "no start mark";
    // With an unknown code the frame's length is unknown too, so everything up to the next start
    // mark is skipped, the 5A5B of the bad frame included.
    QTest::newRow("unknown code then a frame") << hex("5A5BFF77 0102 5A5BFF8904")
        << QStringList{"5A5BFF8904"} << hex("5A5BFF770102") << "unknown command code 0x77";
    QTest::newRow("start mark split over noise") << hex("5A 5A5B0584FE")
        << QStringList{"5A5B0584FE"} << hex("5A") << "no start mark";
}

void FrameReaderTest::noiseBetweenFrames()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, frames);
    QFETCH(QByteArray, skipped);
    QFETCH(QString, reason);
    for (quint32 seed = 1; seed <= 10; ++seed) {
        FrameReader reader;
        const auto events = feedInPieces(reader, stream, seed, 4);
        QCOMPARE(frameHexes(events), frames);
        QCOMPARE(skippedBytes(events), skipped);
        // One skip event with the expected reason is enough; others may name another one.
        bool named = false;
        for (const auto &e : events)
            named |= !e.frame && e.skipped.reason == reason;
        QVERIFY2(named, qPrintable(reason));
    }
}

void FrameReaderTest::frameCutShortBySilence()
{
    FrameReader reader(1000);
    QVERIFY(reader.feed(hex("5A5BFF22 00 00 0000"), 0).isEmpty());
    // Still waiting within the silence limit.
    QVERIFY(reader.poll(1000).isEmpty());
    // This call has two results: the stale header is given up first, then the new bytes are read
    // as a frame of their own.
    auto events = reader.feed(hex("5A5BFF8904"), 2500);
    QCOMPARE(skippedBytes(events), hex("5A5BFF2200000000"));
    QCOMPARE(events.first().skipped.reason, QStringLiteral("frame cut short by silence"));
    QCOMPARE(frameHexes(events), QStringList{"5A5BFF8904"});
    // A whole frame after a later start mark inside the dropped bytes is kept.
    QVERIFY(reader.feed(hex("5A5BFF23 00 00 05 5A5BFF1407"), 4000).isEmpty());
    // 1500 ms after the last byte the limit of 1000 is passed. The bytes 5A5BFF1407, until now
    // taken for fields of the caption header, are searched again and give a frame.
    events = reader.poll(5500);
    QCOMPARE(skippedBytes(events), hex("5A5BFF23000005"));
    QCOMPARE(frameHexes(events), QStringList{"5A5BFF1407"});
    QCOMPARE(reader.pending(), 0);
}

void FrameReaderTest::headerBeyondDeviceLimits_data()
{
    QTest::addColumn<QByteArray>("header");
    // In each row one field is out of range: 71 hex is 113 bytes or 904 dots, 0231 is 561, 2A is
    // 42, and 1E is 30, counted from 0, hence slot 31. 2328 is 9000.
    QTest::newRow("picture 904 dots wide") << hex("5A5BFF88 71 0001 00 0000 00 00 00 00 0000");
    QTest::newRow("picture 561 lines") << hex("5A5BFF88 02 0231 00 0000 00 00 00 00 0000");
    QTest::newRow("42 large cells") << hex("5A5BFF81 01 2A 00 00 01 00 2A");
    QTest::newRow("cell counts differ") << hex("5A5BFF81 01 02 00 00 01 00 03");
    QTest::newRow("slot 31") << hex("5A5BFF81 01 01 00 1E 01 00 01");
    QTest::newRow("scroll text of 9000 bytes") << hex("5A5BFF22 00 00 00 2328");
}

void FrameReaderTest::headerBeyondDeviceLimits()
{
    QFETCH(QByteArray, header);
    FrameReader reader;
    // Header and good frame come in one call at time 0, so silence cannot help: a reader that
    // believed the header would wait for its data and swallow the frame behind it.
    const auto events = reader.feed(header + hex("5A5BFF8904"), 0);
    QCOMPARE(frameHexes(events), QStringList{"5A5BFF8904"});
    QCOMPARE(skippedBytes(events), header);
}

QTEST_APPLESS_MAIN(FrameReaderTest)
#include "test_frame_reader.moc"
