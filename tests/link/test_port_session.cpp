// One operation's use of the port: parts with their pauses, the first fault
// stopping the rest and reported once, the port closed; the session shows nothing.

#include "link/port_session.h"

#include "link/device_link.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

class PortSessionTest : public QObject {
    Q_OBJECT
private slots:
    void partsWithTheirPauses();
    void faultStopsTheRest_data();
    void faultStopsTheRest();
    void faultFoundAtCloseIsReported();
    void openFaultWritesNothing();
    void sessionClosesWhatItOpened();
    void drainAfterAPart();
    void drainTellsTheTimeLeftAndEndsIt();
    void portVanishingWhileDrainingIsReportedOnce();
};

namespace {
struct Reports {
    QList<int> faults;
    devlink::PortSession::FaultReport sink()
    {
        return [this](int fault) { faults << fault; };
    }
};
} // namespace

void PortSessionTest::partsWithTheirPauses()
{
    LinkRig rig;
    Reports reports;
    devlink::PortSession session(rig.link, reports.sink());
    QVERIFY(session.open());
    QVERIFY(session.write({{hex("5A 5B FF 22 00 00"), 20}, {hex("00 00 02"), 20}, {hex("A3 C1")}}));
    QVERIFY(session.close());
    QCOMPARE(rig.trace.events,
             (QStringList{"baud 115200", "open /dev/fake1", "pause 5",
                          "pause 2", "write 5A5BFF220000", "pause 2", "pause 20",
                          "pause 2", "write 000002", "pause 2", "pause 20",
                          "pause 2", "write A3C1", "pause 2",
                          "pause 100", "close", "pause 5"}));
    QVERIFY(reports.faults.isEmpty());
    QVERIFY(session.ok());
}

void PortSessionTest::faultStopsTheRest_data()
{
    QTest::addColumn<int>("failAfter");    // writes the port takes before it vanishes
    QTest::addColumn<int>("written");
    QTest::newRow("first part") << 0 << 0;
    QTest::newRow("second part") << 1 << 1;
    QTest::newRow("third part") << 2 << 2;
}

void PortSessionTest::faultStopsTheRest()
{
    QFETCH(int, failAfter);
    QFETCH(int, written);
    LinkRig rig;
    rig.ports.setup = [failAfter](FakeSerialPort &p) { p.failAfterWrites = failAfter; };
    Reports reports;
    devlink::PortSession session(rig.link, reports.sink());
    QVERIFY(session.open());
    QVERIFY(!session.write({{hex("01"), 20}, {hex("02"), 20}, {hex("03")}}));
    QCOMPARE(rig.port().writes.size(), written);
    QCOMPARE(reports.faults, QList<int>{platform::FaultDisconnected});
    QVERIFY(!rig.link.isOpen());
    QCOMPARE(rig.port().closes, 1);
    // Nothing is written once the session failed, and the fault is not told again.
    QVERIFY(!session.write(hex("04")));
    QVERIFY(!session.close());
    QCOMPARE(rig.port().writes.size(), written);
    QCOMPARE(reports.faults.size(), 1);
    QCOMPARE(session.fault(), int(platform::FaultDisconnected));
    QVERIFY(rig.dialogs.messages.isEmpty());   // the session shows nothing itself
    // The pause after the failed part is not taken; the close's pauses are.
    const QStringList tail = rig.trace.events.mid(rig.trace.events.lastIndexOf("pause 2"));
    QCOMPARE(tail, (QStringList{"pause 2", "pause 100", "close", "pause 5"}));
}

void PortSessionTest::faultFoundAtCloseIsReported()
{
    LinkRig rig;
    Reports reports;
    devlink::PortSession session(rig.link, reports.sink());
    QVERIFY(session.open());
    QVERIFY(session.write(hex("5A 5B FF 17 77 07")));
    rig.port().vanish();   // gone while the output drains
    QVERIFY(!session.close());
    QCOMPARE(reports.faults, QList<int>{platform::FaultDisconnected});
}

void PortSessionTest::openFaultWritesNothing()
{
    LinkRig rig;
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultPortInUse; };
    Reports reports;
    {
        devlink::PortSession session(rig.link, reports.sink());
        QVERIFY(!session.open());
        QVERIFY(!session.write(hex("01")));
    }
    QCOMPARE(reports.faults, QList<int>{platform::FaultPortInUse});
    QVERIFY(rig.port().writes.isEmpty());
    // No settling pause, and no close of a port that never opened.
    QCOMPARE(rig.trace.events, (QStringList{"baud 115200", "open /dev/fake1"}));
}

void PortSessionTest::sessionClosesWhatItOpened()
{
    LinkRig rig;
    Reports reports;
    {
        devlink::PortSession session(rig.link, reports.sink());
        QVERIFY(session.open(0));
        QVERIFY(session.write(hex("01")));
    }
    QVERIFY(!rig.link.isOpen());
    QCOMPARE(rig.port().closes, 1);
    // A port someone else opened is left to them.
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    {
        devlink::PortSession inner(rig.link, reports.sink());
        QVERIFY(inner.open());
    }
    QVERIFY(rig.link.isOpen());
    QVERIFY(reports.faults.isEmpty());
}

void PortSessionTest::drainAfterAPart()
{
    LinkRig rig;
    Reports reports;
    devlink::PortSession session(rig.link, reports.sink());
    QVERIFY(session.open());
    rig.port().onWrite = [&](const QByteArray &) { rig.port().outputQueued = 230; };
    rig.clock.onPause = [&] { rig.port().outputQueued = qMax<qint64>(0, rig.port().outputQueued - 23); };
    QVERIFY(session.write({{hex("01"), 0, true}, {hex("02")}}));
    // The second part waits until the first has left the port.
    const int second = rig.trace.events.indexOf("write 02");
    const int first = rig.trace.events.indexOf("write 01");
    QVERIFY(second - first > 10);
    QCOMPARE(rig.trace.events.mid(first + 1, second - first - 1).count("pause 2"), second - first - 1);
    QVERIFY(session.close());
}

void PortSessionTest::drainTellsTheTimeLeftAndEndsIt()
{
    LinkRig rig;
    rig.link.setBaudRate(2400);
    Reports reports;
    QList<qint64> told;
    devlink::PortSession session(rig.link, reports.sink(), [&](qint64 left) { told << left; });
    QVERIFY(session.open());
    QVERIFY(session.write(QByteArray(60, 'a')));   // 250 ms, 255 at 2 % slow
    QVERIFY(session.drain());
    // The 2 ms after the write had passed already; 0 ends the wait.
    QCOMPARE(told, (QList<qint64>{253, 153, 53, 0}));
    // Nothing left: no report at all, and the close has nothing to wait for.
    told.clear();
    QVERIFY(session.drain());
    QVERIFY(session.close());
    QVERIFY(told.isEmpty());
    QVERIFY(reports.faults.isEmpty());
}

void PortSessionTest::portVanishingWhileDrainingIsReportedOnce()
{
    LinkRig rig;
    rig.link.setBaudRate(1200);
    Reports reports;
    QList<qint64> told;
    devlink::PortSession session(rig.link, reports.sink(), [&](qint64 left) { told << left; });
    QVERIFY(session.open());
    QVERIFY(session.write(QByteArray(600, 'a')));   // 5 s
    const qsizetype writes = rig.port().writes.size();   // in blocks of 64
    bool pulled = false;
    rig.clock.onPause = [&] {
        if (!pulled && told.size() == 3) {
            pulled = true;
            rig.port().vanish();
        }
    };
    QVERIFY(!session.drain());
    QCOMPARE(reports.faults, QList<int>{platform::FaultDisconnected});
    QCOMPARE(told.size(), 4);
    QCOMPARE(told.last(), 0);
    QVERIFY(!rig.link.isOpen());
    QVERIFY(!session.ok());
    // Later steps do nothing and report nothing more.
    QVERIFY(!session.write(QByteArray(1, 'b')));
    QVERIFY(!session.close());
    QCOMPARE(reports.faults.size(), 1);
    QCOMPARE(rig.port().writes.size(), writes);
}

QTEST_GUILESS_MAIN(PortSessionTest)
#include "test_port_session.moc"
