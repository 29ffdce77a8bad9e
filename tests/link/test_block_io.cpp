/*
 * Checks how bytes are cut into blocks on their way out and how a reply of known length is
 * collected on the way in. Both run against a fake port and a fake clock, so block sizes, pauses
 * and waiting times can be compared as exact numbers. The write tests look at the single writes
 * the port recorded and at the fault code returned. The read tests queue or schedule bytes, then
 * compare the reply's hex text, or "Err", and the time that passed. The port has to be opened
 * first, except where a closed port is the case under test.
 */
#include "link/block_io.h"
#include "link/hex_text.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

class BlockIoTest : public QObject {
    Q_OBJECT
private slots:
    void writeBlocksSplits_data();
    void writeBlocksSplits();
    void writeBlocksOnClosedPortIsFault8018();
    void writeBlocksStopsWhenPortVanishes();
    void readReply_data();
    void readReply();
    void readReplyGrowingReplyNeverTimesOut();
    void readReplyOnChatteringLineStillEnds();
    void readReplyOnVanishedPortGivesErr();
};

void BlockIoTest::writeBlocksSplits_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("blocks");
    QTest::addColumn<QList<int>>("pauses");
    // The pauses are 2 ms each and number one more than the blocks: one block has a pause before
    // and one after it.
    QTest::newRow("6 bytes") << 6 << QList<int>{6} << QList<int>{2, 2};
    QTest::newRow("64 bytes in one call") << 64 << QList<int>{64} << QList<int>{2, 2};
    QTest::newRow("65 bytes as 64 + 1") << 65 << QList<int>{64, 1} << QList<int>{2, 2, 2};
    QTest::newRow("128 bytes as 64 + 64") << 128 << QList<int>{64, 64} << QList<int>{2, 2, 2};
    // Round brackets matter: this is 64 entries of the value 64, while braces would give a list of
    // two entries.
    QList<int> big(64, 64);
    const QList<int> bigPauses(1 + 63 + 1, 2);   // before, between full blocks, after
    QTest::newRow("4096 bytes as 64 x 64") << 4096 << big << bigPauses;
}

void BlockIoTest::writeBlocksSplits()
{
    QFETCH(int, size);
    QFETCH(QList<int>, blocks);
    QFETCH(QList<int>, pauses);
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    // Drops whatever pauses opening the port recorded, so the list holds those of WriteBlocks
    // alone.
    rig.clock.pauses.clear();
    QByteArray bytes(size, '\0');
    // A block starts 64 x 7 = 448 further on, which is 192 modulo 256, so neighbouring blocks
    // differ and a swapped or repeated one would show.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7);
    QCOMPARE(devlink::WriteBlocks(rig.link, bytes), 0);
    QList<int> sizes;
    for (const QByteArray &w : rig.port().writes)
        sizes << int(w.size());
    QCOMPARE(sizes, blocks);
    QCOMPARE(rig.port().written(), bytes);
    QCOMPARE(rig.clock.pauses, pauses);
}

void BlockIoTest::writeBlocksOnClosedPortIsFault8018()
{
    LinkRig rig;
    // The port is left unopened on purpose: WriteBlocks reports the fault and does not open it by
    // itself.
    QCOMPARE(devlink::WriteBlocks(rig.link, hex("5A 5B FF 17 77 03")), 8018);
}

void BlockIoTest::writeBlocksStopsWhenPortVanishes()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    // 4096 bytes would need 64 writes; after the third the fault has to come back at once with no
    // further write tried.
    rig.port().failAfterWrites = 3;
    QCOMPARE(devlink::WriteBlocks(rig.link, QByteArray(4096, 'x')), int(platform::FaultDisconnected));
    QCOMPARE(rig.port().writes.size(), 3);
}

void BlockIoTest::readReply_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("waitsOutLimit");
    QTest::newRow("one byte 05 waiting") << hex("05") << 1 << "05" << false;
    QTest::newRow("nothing arrives") << QByteArray() << 1 << "Err" << true;
    // A reply that is too long is no match either: the extra byte is not cut off, and the wait
    // runs to its limit.
    QTest::newRow("two bytes for one") << hex("05 06") << 1 << "Err" << true;
    QTest::newRow("three bytes of caption header") << hex("00 0A 7F") << 3 << "000A7F" << false;
    QTest::newRow("short reply") << hex("00") << 3 << "Err" << true;
}

void BlockIoTest::readReply()
{
    QFETCH(QByteArray, waiting);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QFETCH(bool, waitsOutLimit);
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.port().receive(waiting);
    const qint64 start = rig.clock.nowMs();
    QCOMPARE(ReplyText(devlink::ReadReply(rig.link, count, 200)), expected);
    const qint64 waited = rig.clock.nowMs() - start;
    if (waitsOutLimit) {
        // The limit has to be exceeded, not just reached, and the last pause may overshoot it
        // slightly.
        QVERIFY2(waited > 200 && waited <= 202, qPrintable(QString::number(waited)));
    } else {
        // A complete reply already waiting is returned without a single pause.
        QCOMPARE(waited, 0);
    }
    QCOMPARE(rig.port().bytesAvailable(), 0);   // the receive queue is emptied
}

void BlockIoTest::readReplyGrowingReplyNeverTimesOut()
{
    // 4096 bytes trickling in 150 ms apart, each gap within a 200 ms limit.
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 t0 = rig.clock.nowMs();
    // The last of the 8 x 512 bytes arrives at 1200 ms, six times the limit, so this passes only
    // if growth restarts the silence limit.
    for (int i = 0; i < 8; ++i)
        rig.port().scheduleReply(t0 + 150 * (i + 1), QByteArray(512, char(i)));
    const QString reply = ReplyText(devlink::ReadReply(rig.link, 4096, 200));
    // Two hex digits per byte; the last delivery is filled with 07, hence the ending.
    QCOMPARE(reply.size(), 8192);
    QCOMPARE(reply.right(4), QStringLiteral("0707"));
    // The read ends with the last byte and adds no quiet time after it.
    QCOMPARE(rig.clock.nowMs() - t0, 1200);
}

void BlockIoTest::readReplyOnChatteringLineStillEnds()
{
    // Another talker keeps the line busy: past the expected length the
    // reply cannot match, and the silence limit runs from there.
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 t0 = rig.clock.nowMs();
    // Deliveries go on until 5000 ms. The first, at 50 ms, is already two bytes for one, so it
    // does not restart the limit and the end is at 200 + 1 from the start.
    for (int i = 1; i <= 100; ++i)
        rig.port().scheduleReply(t0 + 50 * i, hex("AA BB"));
    QCOMPARE(ReplyText(devlink::ReadReply(rig.link, 1, 200)), QStringLiteral("Err"));
    QCOMPARE(rig.clock.nowMs() - t0, 201);
}

void BlockIoTest::readReplyOnVanishedPortGivesErr()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.clock.onPause = [&] {
        // Compared with the clock's absolute reading, not with the time since the read began, as
        // is the bound of 1100 below.
        if (rig.clock.nowMs() > 1050)
            rig.port().vanish();
    };
    QCOMPARE(ReplyText(devlink::ReadReply(rig.link, 1, 58550)), QStringLiteral("Err"));
    QVERIFY(rig.clock.nowMs() < 1100);
}

QTEST_GUILESS_MAIN(BlockIoTest)
#include "test_block_io.moc"
