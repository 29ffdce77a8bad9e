// The local serial port on a real pseudo-terminal: the test holds the master
// side and makes it vanish while the port is open. With a clock the port
// opens and closes on a helper thread and comes back to this one.

#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "support/pty.h"

#include <QtTest>


using platform::QtSerialPort;
using testing::Pty;

namespace {

// The real clock, noting each pause and whether the port called itself
// open then.
class WatchingClock : public platform::SystemClock {
public:
    void pause(int ms) override
    {
        ++pauses;
        if (port && port->isOpen())
            ++pausesOpen;
        platform::SystemClock::pause(ms);
    }
    const QtSerialPort *port = nullptr;
    int pauses = 0;
    int pausesOpen = 0;
};

} // namespace


class QtSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWays_data();
    void bytesBothWays();
    void openFaults_data();
    void openFaults();
    void vanishedLineIsDisconnected_data();
    void vanishedLineIsDisconnected();
    void closeWaitsThroughTheClock_data();
    void closeWaitsThroughTheClock();
};

void QtSerialPortTest::bytesBothWays_data()
{
    QTest::addColumn<bool>("withClock");
    QTest::newRow("opened on this thread") << false;
    QTest::newRow("opened on a helper thread") << true;
}

void QtSerialPortTest::bytesBothWays()
{
    QFETCH(bool, withClock);
    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());
    platform::SystemClock clock;
    QtSerialPort port(pty.slavePath, withClock ? &clock : nullptr);
    // Open and closed again: each open's notifiers must serve this thread.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(port.open(), int(platform::FaultNone));
        QVERIFY(port.isOpen());
        const QByteArray frame = QByteArray("\x5A\x5B\xFF\x12\x00", 5) + char(round);
        QCOMPARE(port.write(frame), int(platform::FaultNone));
        QCOMPARE(pty.read(6), frame);
        QVERIFY(pty.send(QByteArray(1, char(0x05 + round))));
        QByteArray got;
        for (int i = 0; i < 500 && got.isEmpty(); ++i) {
            QTest::qWait(2);
            got += port.readAll();
        }
        QCOMPARE(got, QByteArray(1, char(0x05 + round)));
        QCOMPARE(port.pendingFault(), int(platform::FaultNone));
        port.close();
        QVERIFY(!port.isOpen());
    }
}

void QtSerialPortTest::openFaults_data()
{
    QTest::addColumn<bool>("withClock");
    QTest::newRow("opened on this thread") << false;
    QTest::newRow("opened on a helper thread") << true;
}

void QtSerialPortTest::openFaults()
{
    QFETCH(bool, withClock);
    platform::SystemClock clock;
    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());

    // Not a number after it: with many terminals open, /dev/pts/30 may be one.
    QtSerialPort missing(pty.slavePath + QStringLiteral("-gone"), withClock ? &clock : nullptr);
    QCOMPARE(missing.open(), int(platform::FaultInvalidPort));
    QVERIFY(!missing.isOpen());

    QtSerialPort holder(pty.slavePath, withClock ? &clock : nullptr);
    QCOMPARE(holder.open(), int(platform::FaultNone));
    QtSerialPort second(pty.slavePath, withClock ? &clock : nullptr);
    QCOMPARE(second.open(), int(platform::FaultPortInUse));
    QVERIFY(!second.isOpen());
    holder.close();
    // Free again: the refused port opens now and works.
    QCOMPARE(second.open(), int(platform::FaultNone));
    QCOMPARE(second.write(QByteArray("\x5A", 1)), int(platform::FaultNone));
    QCOMPARE(pty.read(1), QByteArray("\x5A"));
    second.close();
}

void QtSerialPortTest::vanishedLineIsDisconnected_data()
{
    QTest::addColumn<QByteArray>("sentBefore");   // written before the far side goes
    QTest::addColumn<bool>("farSideReads");       // whether it took those bytes first
    QTest::addColumn<bool>("keepWriting");        // the operation still writing, or waiting for a reply
    QTest::addColumn<bool>("withClock");          // opened on a helper thread

    const QByteArray frame("\x5A\x5B\xFF\x12\x00\x00", 6);
    for (const bool withClock : {false, true}) {
        const char *opened = withClock ? ", opened aside" : "";
        QTest::addRow("before any write, then writing%s", opened) << QByteArray() << false << true << withClock;
        QTest::addRow("before any write, then waiting%s", opened) << QByteArray() << false << false << withClock;
        QTest::addRow("after the frame left, then writing%s", opened) << frame << true << true << withClock;
        QTest::addRow("after the frame left, awaiting a reply%s", opened) << frame << true << false << withClock;
        QTest::addRow("with the frame unread%s", opened) << frame << false << false << withClock;
        QTest::addRow("in the middle of a long write%s", opened) << QByteArray(100000, 'x') << false << true
                                                                 << withClock;
    }
}

void QtSerialPortTest::vanishedLineIsDisconnected()
{
    QFETCH(QByteArray, sentBefore);
    QFETCH(bool, farSideReads);
    QFETCH(bool, keepWriting);
    QFETCH(bool, withClock);

    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());
    platform::SystemClock clock;
    QtSerialPort port(pty.slavePath, withClock ? &clock : nullptr);
    QCOMPARE(port.open(), int(platform::FaultNone));
    if (!sentBefore.isEmpty()) {
        QCOMPARE(port.write(sentBefore), int(platform::FaultNone));
        QTest::qWait(5);   // let some of it leave
        if (farSideReads)
            QCOMPARE(pty.read(sentBefore.size()), sentBefore);
    }
    pty.closeMaster();

    // The event loop runs first each turn, so the read side can notice the
    // hang-up before a write does: that order used to give a different fault.
    int fault = platform::FaultNone;
    for (int i = 0; i < 200 && fault == platform::FaultNone; ++i) {
        QTest::qWait(5);
        fault = port.pendingFault();
        if (fault != platform::FaultNone)
            break;
        if (keepWriting)
            fault = port.write(QByteArray(256, 'x'));
        port.readAll();
    }
    QCOMPARE(fault, int(platform::FaultDisconnected));
    QCOMPARE(port.pendingFault(), int(platform::FaultDisconnected));
    QVERIFY(port.isOpen());
    // Whatever the operation tries next says the same.
    QCOMPARE(port.write(QByteArray("\x5A", 1)), int(platform::FaultDisconnected));
    QCOMPARE(port.pendingFault(), int(platform::FaultDisconnected));

    port.close();
    QVERIFY(!port.isOpen());
}

void QtSerialPortTest::closeWaitsThroughTheClock_data()
{
    QTest::addColumn<bool>("withClock");
    QTest::newRow("closed on this thread") << false;
    QTest::newRow("closed on a helper thread") << true;
}

void QtSerialPortTest::closeWaitsThroughTheClock()
{
    QFETCH(bool, withClock);
    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());
    WatchingClock clock;
    QtSerialPort port(pty.slavePath, withClock ? &clock : nullptr);
    clock.port = &port;
    const QByteArray frame("\x5A\x5B\x05\x16\x01\x02", 6);
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(port.open(), int(platform::FaultNone));
        QCOMPARE(port.write(frame), int(platform::FaultNone));
        QCOMPARE(pty.read(frame.size()), frame);
        clock.pauses = 0;
        clock.pausesOpen = 0;
        port.close();
        // The caller's event loop ran while the system closed the port (the
        // lock file removed, the line's settings put back); meanwhile the
        // port was nobody's to use.
        QCOMPARE(clock.pauses > 0, withClock);
        QCOMPARE(clock.pausesOpen, 0);
        QVERIFY(!port.isOpen());
        QCOMPARE(port.pendingFault(), int(platform::FaultNone));

        // Closed for good: another port takes the line, and what it writes
        // arrives whole.
        QtSerialPort other(pty.slavePath, withClock ? &clock : nullptr);
        QCOMPARE(other.open(), int(platform::FaultNone));
        const QByteArray another("\x5A\x5B\xFF\x12\x00\x07", 6);
        QCOMPARE(other.write(another), int(platform::FaultNone));
        QCOMPARE(pty.read(another.size()), another);
        other.close();
        QVERIFY(!other.isOpen());
    }
    // Back on this thread after each close: opened again, it hears the device.
    QCOMPARE(port.open(), int(platform::FaultNone));
    QVERIFY(pty.send(QByteArray("\x05", 1)));
    QByteArray got;
    for (int i = 0; i < 500 && got.isEmpty(); ++i) {
        QTest::qWait(2);
        got += port.readAll();
    }
    QCOMPARE(got, QByteArray("\x05", 1));
    port.close();
    QVERIFY(!port.isOpen());
}

QTEST_GUILESS_MAIN(QtSerialPortTest)
#include "test_qt_serial_port.moc"
