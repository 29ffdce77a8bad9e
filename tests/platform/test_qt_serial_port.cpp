// The local serial port on a real pseudo-terminal: the test holds the master
// side and makes it vanish while the port is open.

#include "platform/qt_serial_port.h"
#include "support/pty.h"

#include <QtTest>


using platform::QtSerialPort;
using testing::Pty;


class QtSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWays();
    void vanishedLineIsDisconnected_data();
    void vanishedLineIsDisconnected();
};

void QtSerialPortTest::bytesBothWays()
{
    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());
    QtSerialPort port(pty.slavePath);
    QCOMPARE(port.open(), int(platform::FaultNone));
    QCOMPARE(port.write(QByteArray("\x5A\x5B\xFF\x12\x00\x00", 6)), int(platform::FaultNone));
    QCOMPARE(pty.read(6), QByteArray("\x5A\x5B\xFF\x12\x00\x00", 6));
    QVERIFY(pty.send(QByteArray("\x05", 1)));
    QByteArray got;
    for (int i = 0; i < 500 && got.isEmpty(); ++i) {
        QTest::qWait(2);
        got += port.readAll();
    }
    QCOMPARE(got, QByteArray("\x05"));
    QCOMPARE(port.pendingFault(), int(platform::FaultNone));
    port.close();
}

void QtSerialPortTest::vanishedLineIsDisconnected_data()
{
    QTest::addColumn<QByteArray>("sentBefore");   // written before the far side goes
    QTest::addColumn<bool>("farSideReads");       // whether it took those bytes first
    QTest::addColumn<bool>("keepWriting");        // the operation still writing, or waiting for a reply

    const QByteArray frame("\x5A\x5B\xFF\x12\x00\x00", 6);
    QTest::newRow("before any write, then writing") << QByteArray() << false << true;
    QTest::newRow("before any write, then waiting") << QByteArray() << false << false;
    QTest::newRow("after the frame left, then writing") << frame << true << true;
    QTest::newRow("after the frame left, awaiting a reply") << frame << true << false;
    QTest::newRow("with the frame unread") << frame << false << false;
    QTest::newRow("in the middle of a long write") << QByteArray(100000, 'x') << false << true;
}

void QtSerialPortTest::vanishedLineIsDisconnected()
{
    QFETCH(QByteArray, sentBefore);
    QFETCH(bool, farSideReads);
    QFETCH(bool, keepWriting);

    Pty pty;
    QVERIFY(!pty.slavePath.isEmpty());
    QtSerialPort port(pty.slavePath);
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

QTEST_GUILESS_MAIN(QtSerialPortTest)
#include "test_qt_serial_port.moc"
