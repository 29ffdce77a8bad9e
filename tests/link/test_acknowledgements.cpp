// The acknowledgements of every device that heard a broadcast: one or more
// 55 bytes and nothing else, the wait ending once the line has been quiet for
// the guard time after the first; on the fake clock, so the end of the wait
// is exact.

#include "link/acknowledgements.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

namespace {

// "10:55 55 40:56": bytes arriving so many ms after the wait began.
void Schedule(FakeSerialPort &port, qint64 t0, const QString &script)
{
    // Empty parts are skipped, so an empty script schedules nothing and the trailing space of the
    // chatter script does no harm. An item is one delivery: "10:555555" brings three bytes
    // together at 10 ms.
    for (const QString &item : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        port.scheduleReply(t0 + parts[0].toInt(), hex(parts[1].toLatin1().constData()));
    }
}

} // namespace

// Qt Test runs a slot ending in _data before its namesake, then calls the namesake once per row.
// The tests of the wait each build their own rig, so no clock or port state passes from one row to
// the next.
class AcknowledgementsTest : public QObject {
    Q_OBJECT
private slots:
    void guardTime_data();
    void guardTime();
    void acknowledgements_data();
    void acknowledgements();
    void tooManyBytesIsChatter();
    void operatorStopsTheWait();
    void portVanishes();
};

void AcknowledgementsTest::guardTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("guard");
    // Ten characters of ten bits, never below 50 ms.
    QTest::newRow("1200") << 1200 << 84;
    // 100 bits at 2400 baud take 41.7 ms, so the floor of 50 applies; at 1200 they take 83.3 ms,
    // rounded up to 84.
    QTest::newRow("2400") << 2400 << 50;
    QTest::newRow("115200") << 115200 << 50;
    // A rate of 0 has to give the floor instead of a division by zero.
    QTest::newRow("no rate") << 0 << 50;
}

void AcknowledgementsTest::guardTime()
{
    QFETCH(int, baud);
    QFETCH(int, guard);
    QCOMPARE(devlink::AcknowledgementGuardMs(baud), guard);
}

void AcknowledgementsTest::acknowledgements_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("others");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("chattering");
    // Milliseconds from the start of the wait: the last byte heard plus the guard, unless the
    // limit or the expected count ends it first.
    QTest::addColumn<int>("endsAt");
    // 0 stands for a number of devices that is not known beforehand.
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("emptied");

    QTest::newRow("one device") << 115200 << 5500 << "10:55" << 1 << 0 << true << false << 60 << 0 << true;
    QTest::newRow("three at once") << 115200 << 5500 << "10:55 10:55 10:55" << 3 << 0 << true << false << 60 << 0 << true;
    QTest::newRow("three in one read") << 115200 << 5500 << "10:555555" << 3 << 0 << true << false << 60 << 0 << true;
    // The gaps of 30 and 45 ms are both under the guard of 50, and each byte restarts it: 85 + 50
    // = 135.
    QTest::newRow("three, each within the guard")
        << 115200 << 58550 << "10:55 40:55 85:55" << 3 << 0 << true << false << 135 << 0 << true;
    // The guard after the second byte runs out at 30 + 50 = 80, so the byte at 100 is not counted.
    QTest::newRow("the third after the guard")
        << 115200 << 5500 << "10:55 30:55 100:55" << 2 << 0 << true << false << 80 << 0 << true;
    // One other byte makes ok() false, though both 55s are still counted; the end is 14 + 50 = 64.
    QTest::newRow("a wrong byte among 55s")
        << 115200 << 5500 << "10:55 12:56 14:55" << 2 << 1 << false << false << 64 << 0 << true;
    // A wrong byte starts the guard just as a 55 does, so the wait ends at 60 and not at the
    // limit.
    QTest::newRow("a wrong byte alone") << 115200 << 5500 << "10:AA" << 0 << 1 << false << false << 60 << 0 << true;
    // With no byte at all the wait ends on the first millisecond past the limit.
    QTest::newRow("nothing") << 115200 << 5500 << "" << 0 << 0 << false << false << 5501 << 0 << true;
    // The guard at 1200 baud is 84 ms, so the gap of 70 is bridged and the end is 80 + 84 = 164.
    QTest::newRow("a slow line waits longer") << 1200 << 5500 << "10:55 80:55" << 2 << 0 << true << false << 164 << 0 << true;
    QTest::newRow("a slow line, past its guard")
        << 1200 << 5500 << "10:55 95:55" << 1 << 0 << true << false << 94 << 0 << true;
    // 55 every 20 ms: never quiet; bounded by the limit after the first.
    QString chatter;
    for (int t = 10; t < 1000; t += 20)
        chatter += QStringLiteral("%1:55 ").arg(t);
    // The limit counts anew from the first byte, so it is passed at 10 + 200 + 1 = 211. The bytes
    // at 10, 30 and so on to 210 make 11.
    QTest::newRow("a chattering line") << 115200 << 200 << chatter << 11 << 0 << false << true << 211 << 0 << true;
    // The devices counted before: the wait ends with the last of them, and
    // what comes later is left for the next wait.
    QTest::newRow("as many as expected") << 115200 << 5500 << "10:55 12:55 14:55 30:55" << 3 << 0 << true << false
                                         << 14 << 3 << false;
    QTest::newRow("fewer than expected") << 115200 << 5500 << "10:55 12:55" << 2 << 0 << true << false << 62 << 3
                                         << true;
    // The count reaches the expected 2 at 10 ms, but the odd byte keeps the wait open for the full
    // guard, and the port is emptied.
    QTest::newRow("a wrong byte among the expected")
        << 115200 << 5500 << "10:55 10:56 10:55" << 2 << 1 << false << false << 60 << 2 << true;
}

void AcknowledgementsTest::acknowledgements()
{
    QFETCH(int, baud);
    QFETCH(int, limit);
    QFETCH(QString, script);
    QFETCH(int, count);
    QFETCH(int, others);
    QFETCH(bool, ok);
    QFETCH(bool, chattering);
    QFETCH(int, endsAt);
    QFETCH(int, expected);
    QFETCH(bool, emptied);
    LinkRig rig;
    rig.link.setBaudRate(baud);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 t0 = rig.clock.nowMs();
    Schedule(rig.port(), t0, script);
    // Taken after the port is open, so the comparison at the end sees just the clears made by the
    // wait.
    const int clears = rig.port().clears;
    const devlink::Acknowledgements acks = devlink::ReadAcknowledgements(rig.link, limit, {}, expected);
    QCOMPARE(acks.count, count);
    QCOMPARE(acks.others, others);
    QCOMPARE(acks.ok(), ok);
    QCOMPARE(acks.chattering, chattering);
    QVERIFY(!acks.fault);
    QVERIFY(!acks.stopped);
    QCOMPARE(rig.clock.nowMs() - t0, endsAt);
    // Every pause of the wait a 1 ms slice of the clock.
    QCOMPARE(rig.clock.pauses.count(1), endsAt);
    // What came in is not left for the next operation.
    QCOMPARE(rig.port().clears, clears + (emptied ? 1 : 0));
}

void AcknowledgementsTest::tooManyBytesIsChatter()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    // All 257 bytes are 55 and arrive in one delivery, so it is their number and not the time that
    // makes this chatter. They are still counted in full.
    rig.port().scheduleReply(rig.clock.nowMs() + 10, QByteArray(257, char(0x55)));
    const devlink::Acknowledgements acks = devlink::ReadAcknowledgements(rig.link, 5500);
    QCOMPARE(acks.count, 257);
    QVERIFY(acks.chattering);
    QVERIFY(!acks.ok());
}

void AcknowledgementsTest::operatorStopsTheWait()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 t0 = rig.clock.nowMs();
    rig.port().scheduleReply(t0 + 500, hex("55"));
    QList<int> counts;
    // The callback gets the count so far and the milliseconds waited, and returning false ends the
    // wait. It does so at 400 ms, before the byte due at 500 can be heard.
    const devlink::Acknowledgements acks =
        devlink::ReadAcknowledgements(rig.link, 58550, [&](int count, qint64 waited) {
            // Keeps changes of the count only, so repeated calls with 0 leave a single entry;
            // last() needs the list to be non-empty.
            if (counts.isEmpty() || counts.last() != count)
                counts << count;
            return waited < 400;
        });
    QVERIFY(acks.stopped);
    QVERIFY(!acks.ok());
    QCOMPARE(acks.count, 0);
    QCOMPARE(counts, QList<int>{0});
    QCOMPARE(rig.clock.nowMs() - t0, 400);
}

void AcknowledgementsTest::portVanishes()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 t0 = rig.clock.nowMs();
    // The hook runs during the wait's own pauses. The port goes at 30 ms, and the wait has to end
    // in that same millisecond, not at its limit of 58550.
    rig.clock.onPause = [&] {
        if (rig.clock.nowMs() - t0 >= 30)
            rig.port().vanish();
    };
    const devlink::Acknowledgements acks = devlink::ReadAcknowledgements(rig.link, 58550);
    QVERIFY(acks.fault);
    QVERIFY(!acks.ok());
    QCOMPARE(rig.clock.nowMs() - t0, 30);
}

QTEST_GUILESS_MAIN(AcknowledgementsTest)
#include "test_acknowledgements.moc"
