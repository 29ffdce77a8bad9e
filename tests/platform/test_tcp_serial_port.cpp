// The TCP port of an Ethernet-to-serial server, against a local server.

#include "platform/tcp_serial_port.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using platform::TcpSerialPort;

namespace {

QString urlFor(quint16 port)
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

} // namespace

// The tests play the far side themselves: a QTcpServer listens on a port the system picks, and the
// socket it accepts is the serial server's end. Both ends live on one thread, so the peer is
// driven by its blocking waitFor calls and the port by QTest waits that run the event loop.
class TcpSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void malformedUrl_data();
    void malformedUrl();
    void refused();
    void bytesBothWays();
    void droppedConnection();
    void closeDeliversQueuedBytes();
    void notOpen();
};

void TcpSerialPortTest::malformedUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("no host") << "tcp://";
    QTest::newRow("no port") << "tcp://127.0.0.1";
    QTest::newRow("port 0") << "tcp://127.0.0.1:0";
    // 70000 does not fit in 16 bits. Cut down to them it would pass for port 4464, so this row
    // tells a range check from a plain narrowing.
    QTest::newRow("port too large") << "tcp://127.0.0.1:70000";
    QTest::newRow("other scheme") << "http://127.0.0.1:4001";
    QTest::newRow("with a path") << "tcp://127.0.0.1:4001/x";
}

void TcpSerialPortTest::malformedUrl()
{
    QFETCH(QString, url);
    TcpSerialPort port(url);
    QCOMPARE(port.open(), int(platform::FaultInvalidPort));
    QVERIFY(!port.isOpen());
    QCOMPARE(port.systemName(), url);
}

void TcpSerialPortTest::refused()
{
    quint16 freePort = 0;
    {
        // The system picks an unused port, and the end of this block closes the probe again.
        // Nobody listens there afterwards, so the connection below is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    TcpSerialPort port(urlFor(freePort));
    QCOMPARE(port.open(), int(platform::FaultConnectionRefused));
    QVERIFY(!port.isOpen());
}

void TcpSerialPortTest::bytesBothWays()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpSerialPort port(urlFor(server.serverPort()));
    QCOMPARE(port.setBaudRate(9600), 0);
    QCOMPARE(port.baudRate(), 9600);
    QCOMPARE(port.open(), 0);
    QVERIFY(port.isOpen());
    // open() has already returned: the system completes the connection from the listen queue, and
    // the server object takes it up only here.
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    const QByteArray frame = QByteArray::fromHex("5A5B05160102");
    QCOMPARE(port.write(frame), 0);
    QByteArray got;
    // TCP keeps no message borders, so the six bytes may come in pieces. Five seconds without data
    // end the loop, and the comparison then fails.
    while (got.size() < frame.size() && peer->waitForReadyRead(5000))
        got += peer->readAll();
    QCOMPARE(got, frame);
    // The reply is seen by polling alone, as the reply reader polls.
    peer->write(QByteArray::fromHex("05"));
    QVERIFY(peer->waitForBytesWritten(5000));
    for (int i = 0; i < 500 && port.bytesAvailable() < 1; ++i)
        QTest::qWait(2);
    QCOMPARE(port.readAll(), QByteArray::fromHex("05"));
    peer->write(QByteArray::fromHex("0102"));
    QVERIFY(peer->waitForBytesWritten(5000));
    // Both bytes must be in before clear(), because one still on its way would arrive after it and
    // spoil the count of 0.
    for (int i = 0; i < 500 && port.bytesAvailable() < 2; ++i)
        QTest::qWait(2);
    port.clear();
    QCOMPARE(port.bytesAvailable(), 0);
    QCOMPARE(port.pendingFault(), 0);
    port.close();
    QVERIFY(!port.isOpen());
}

void TcpSerialPortTest::droppedConnection()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpSerialPort port(urlFor(server.serverPort()));
    QCOMPARE(port.open(), 0);
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    peer->abort();
    QTRY_COMPARE_WITH_TIMEOUT(port.pendingFault(), int(platform::FaultDisconnected), 5000);
    QCOMPARE(port.write("x"), int(platform::FaultDisconnected));
    // Opening again clears the fault.
    port.close();
    QCOMPARE(port.open(), 0);
    QCOMPARE(port.pendingFault(), 0);
}

void TcpSerialPortTest::closeDeliversQueuedBytes()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpSerialPort port(urlFor(server.serverPort()));
    QCOMPARE(port.open(), 0);
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray block(208896, '\0');
    // Modulo 256 this runs through all 256 values before it repeats: byte 36 is 252, byte 37 is 3.
    // Neighbours always differ, so a lost byte shifts the pattern visibly.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    QCOMPARE(port.write(block), 0);
    // The peer has read nothing yet, so whatever is still queued has to get out during or after
    // this call.
    port.close();
    QByteArray got;
    while (got.size() < block.size() && peer->waitForReadyRead(5000))
        got += peer->readAll();
    QCOMPARE(got.size(), block.size());
    QCOMPARE(got, block);
}

void TcpSerialPortTest::notOpen()
{
    TcpSerialPort port(QStringLiteral("tcp://127.0.0.1:4001"));
    QCOMPARE(port.write("x"), int(platform::FaultPortNotOpen));
    QCOMPARE(port.bytesAvailable(), 0);
    // The failed write above is reported by its return value alone and leaves no pending fault
    // behind.
    QCOMPARE(port.pendingFault(), 0);
}

QTEST_MAIN(TcpSerialPortTest)
#include "test_tcp_serial_port.moc"
