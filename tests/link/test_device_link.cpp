#include "link/block_io.h"
#include "link/device_link.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

class DeviceLinkTest : public QObject {
    Q_OBJECT
private slots:
    void errorTexts_data();
    void errorTexts();
    void openFaultIsReportedNotShown();
    void openAndClosePauses();
    void closeWaitsForQueuedOutput();
    void closeGivesUpOnStuckOutput();
    void wireTime_data();
    void wireTime();
    void drainWaitsForTheWireTimeOfWhatWasWritten();
    void drainStopsAtAPortThatVanishes();
    void vanishedPortIsReportedAtCloseAndNextOperationReopens();
    void portNumberResolvesAtOpen();
    void systemPortIsKeptUntilChosenAgain();
    void portIsLookedUpOncePerChoice();
};

void DeviceLinkTest::errorTexts_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "发送字符";
    QTest::newRow("7") << 7 << "EOF";
    QTest::newRow("1006") << 1006 << "端口溢出";
    QTest::newRow("1008") << 1008 << "接收缓冲区溢出";
    QTest::newRow("8000") << 8000 << "Operation not valid while the port is opened";
    QTest::newRow("8001") << 8001 << "Timeout value must be greater than zero";
    QTest::newRow("8002") << 8002 << "该串口不存在！";
    QTest::newRow("8003") << 8003 << "Property available only at run time";
    QTest::newRow("8004") << 8004 << "Property is read only at runtime";
    QTest::newRow("8005") << 8005 << "串口COM3已被其它程序占用";
    QTest::newRow("8006") << 8006 << "The device identifier is invalid or unsupported";
    QTest::newRow("8007") << 8007 << "The Device 's baud rate is unsupported";
    QTest::newRow("8008") << 8008 << "The specified byte size is invalid";
    QTest::newRow("8009") << 8009 << "The default parameters are in error";
    QTest::newRow("8010") << 8010 << "The hardware is not available (locked by another device)";
    QTest::newRow("8011") << 8011 << "The function cannot allocate the queues";
    QTest::newRow("8012") << 8012 << "串口还没打开，先选好波特率！";
    QTest::newRow("8013") << 8013 << "The device is already open";
    QTest::newRow("8014") << 8014 << "Could not enable comm notification";
    QTest::newRow("8015") << 8015 << "Could not set comm state";
    QTest::newRow("8016") << 8016 << "Could not set comm event mask";
    QTest::newRow("8018") << 8018 << "串口尚未打开!";
    QTest::newRow("8019") << 8019 << "Device busy";
    QTest::newRow("8020") << 8020 << "Error reading comm device";
    QTest::newRow("unknown") << 8017 << "8017";
    QTest::newRow("permission") << int(platform::FaultPermissionDenied)
                                << "没有权限打开串口COM3（/dev/ttyUSB0）。请把当前用户加入 dialout 组"
                                   "（sudo usermod -aG dialout $USER），重新登录后再试。";
    QTest::newRow("vanished") << int(platform::FaultDisconnected)
                              << "串口COM3（/dev/ttyUSB0）已断开连接，本次操作已中止。"
                                 "请检查串口线或转换器后重试。";
}

void DeviceLinkTest::errorTexts()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    QCOMPARE(devlink::SerialErrorText(fault, QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0")),
             text);
}

void DeviceLinkTest::openFaultIsReportedNotShown()
{
    LinkRig rig;
    rig.link.setPortNumber(3);
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultPortInUse; };
    QCOMPARE(rig.link.OpenPortIfClosed(), int(platform::FaultPortInUse));
    QVERIFY(rig.clock.pauses.isEmpty());   // no 5 ms pause after a failed open
    QVERIFY(!rig.link.isOpen());
    // The link only reports: what the operator reads is the operation's to show.
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.link.faultText(platform::FaultPortInUse), QStringLiteral("串口COM3已被其它程序占用"));
    QCOMPARE(rig.link.faultText(platform::FaultNone), QString());
}

void DeviceLinkTest::openAndClosePauses()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);   // already open: nothing happens
    QCOMPARE(rig.link.ClosePort(), 0);
    QCOMPARE(rig.link.OpenPortIfClosed(0), 0);   // no settling pause asked for
    QCOMPARE(rig.link.ClosePort(), 0);
    QCOMPARE(rig.trace.events,
             (QStringList{"baud 115200", "open /dev/fake1", "pause 5", "pause 100", "close", "pause 5",
                          "baud 115200", "open /dev/fake1", "pause 100", "close", "pause 5"}));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void DeviceLinkTest::closeWaitsForQueuedOutput()
{
    // 11520 bytes at 115200 baud take 1000 ms on the wire.
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.port().outputQueued = 11520;
    rig.clock.onPause = [&] {
        rig.port().outputQueued = qMax<qint64>(0, rig.port().outputQueued - 23);   // 23 bytes / 2 ms
    };
    const qint64 start = rig.clock.nowMs();
    rig.link.ClosePort();
    QCOMPARE(rig.port().outputQueued, 0);
    QVERIFY(!rig.link.isOpen());
    QVERIFY(rig.clock.nowMs() - start >= 1000);
}

void DeviceLinkTest::closeGivesUpOnStuckOutput()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.port().outputQueued = 11520;   // never drains
    const qint64 start = rig.clock.nowMs();
    rig.link.ClosePort();
    QVERIFY(!rig.link.isOpen());
    const qint64 waited = rig.clock.nowMs() - start;
    // 100 ms pause, then at most the wire time (1000 ms) plus a 500 ms margin.
    QVERIFY2(waited >= 1600 && waited <= 1610, qPrintable(QString::number(waited)));
}

void DeviceLinkTest::wireTime_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("nothing") << qint64(0) << 1200 << qint64(0);
    QTest::newRow("one byte at 1200") << qint64(1) << 1200 << qint64(9);   // 8.33 ms
    QTest::newRow("a 900-character caption at 1200") << qint64(1809) << 1200 << qint64(15075);
    QTest::newRow("the same at 115200") << qint64(1809) << 115200 << qint64(158);
    QTest::newRow("a short frame at 115200") << qint64(6) << 115200 << qint64(1);
    QTest::newRow("a font block at 9600") << qint64(4096) << 9600 << qint64(4267);
}

void DeviceLinkTest::wireTime()
{
    QFETCH(qint64, bytes);
    QFETCH(int, baud);
    QFETCH(qint64, ms);
    QCOMPARE(devlink::WireTimeMs(bytes, baud), ms);
}

void DeviceLinkTest::drainWaitsForTheWireTimeOfWhatWasWritten()
{
    // A port that tells nothing of its queue (a pseudo-terminal, an adapter
    // past its driver): the wire time of what was written, at a rate 2 %
    // slow, is what the wait goes by.
    LinkRig rig;
    rig.link.setBaudRate(1200);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 start = rig.clock.nowMs();
    QCOMPARE(rig.link.write(QByteArray(120, 'a')), 0);   // 1000 ms
    QCOMPARE(rig.link.outputLeftMs(), 1020);
    rig.clock.pauses.clear();
    QList<qint64> told;
    QCOMPARE(rig.link.WaitOutputDrained([&](qint64 left) { told << left; }), 0);
    QCOMPARE(rig.clock.nowMs() - start, 1020);
    QCOMPARE(rig.link.outputLeftMs(), 0);
    // In slices, so the window paints, a failing port is seen and the time
    // left moves on.
    QCOMPARE(rig.clock.pauses, (QList<int>{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 20}));
    QCOMPARE(told, (QList<qint64>{1020, 920, 820, 720, 620, 520, 420, 320, 220, 120, 20}));
    // A second write follows the first on the wire, not from its own moment.
    QCOMPARE(rig.link.write(QByteArray(12, 'b')), 0);   // 100 ms
    rig.clock.advance(50);
    QCOMPARE(rig.link.outputLeftMs(), 52);
    // What the port still reports queued counts too, when it is more.
    rig.port().outputQueued = 24;   // 200 ms
    QCOMPARE(rig.link.outputLeftMs(), 200);
    rig.port().outputQueued = 0;
    QCOMPARE(rig.link.WaitOutputDrained(), 0);
    QCOMPARE(rig.clock.nowMs() - start, 1020 + 50 + 52);
    // Reopened, the line starts idle.
    rig.link.ClosePort();
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    QCOMPARE(rig.link.outputLeftMs(), 0);
}

void DeviceLinkTest::drainStopsAtAPortThatVanishes()
{
    LinkRig rig;
    rig.link.setBaudRate(1200);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 start = rig.clock.nowMs();
    QCOMPARE(rig.link.write(QByteArray(1200, 'a')), 0);   // 10 s
    rig.clock.onPause = [&] {
        if (rig.clock.nowMs() - start >= 3000)
            rig.port().vanish();
    };
    QCOMPARE(rig.link.WaitOutputDrained(), int(platform::FaultDisconnected));
    QCOMPARE(rig.clock.nowMs() - start, 3000);
    QCOMPARE(rig.link.ClosePort(), int(platform::FaultDisconnected));
    QVERIFY(!rig.link.isOpen());
}

void DeviceLinkTest::vanishedPortIsReportedAtCloseAndNextOperationReopens()
{
    LinkRig rig;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.port().failAfterWrites = 1;
    QCOMPARE(devlink::WriteBlocks(rig.link, QByteArray(10, 'a')), 0);
    const int fault = devlink::WriteBlocks(rig.link, QByteArray(10, 'b'));
    QCOMPARE(fault, int(platform::FaultDisconnected));
    // The close reports the fault it found, so nobody counts the send as done.
    QCOMPARE(rig.link.ClosePort(), int(platform::FaultDisconnected));
    QVERIFY(!rig.link.isOpen());
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.link.ClosePort(), 0);   // closed and sound
    // The next operation opens the port again.
    rig.port().failAfterWrites = -1;
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(rig.link, hex("5A 5B FF 17 77 07")), 0);
    QCOMPARE(rig.port().opens, 2);
}

void DeviceLinkTest::portNumberResolvesAtOpen()
{
    LinkRig rig;
    rig.link.setPortNumber(4);
    QCOMPARE(rig.link.portItemText(), QStringLiteral("COM4"));
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.link.ClosePort();
    rig.link.setPortNumber(2);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    QCOMPARE(rig.ports.created, (QStringList{"/dev/fake4", "/dev/fake2"}));
}

void DeviceLinkTest::systemPortIsKeptUntilChosenAgain()
{
    // COM1 stood for a USB adapter; the adapter is pulled and the ports shift.
    Trace trace;
    FakeClock clock(&trace);
    FakePortFactory ports(clock, &trace);
    QString first = QStringLiteral("/dev/ttyUSB0");
    devlink::DeviceLink link(ports, clock, [&](int) { return first; });
    link.setPortNumber(1);
    first = QStringLiteral("/dev/ttyS0");
    QCOMPARE(link.OpenPortIfClosed(), 0);
    QCOMPARE(ports.created, QStringList{"/dev/ttyUSB0"});
    QCOMPARE(link.systemPortName(), QStringLiteral("/dev/ttyUSB0"));
    ports.last->vanish();
    QCOMPARE(link.ClosePort(), int(platform::FaultDisconnected));
    QCOMPARE(link.faultText(platform::FaultDisconnected),
             QStringLiteral("串口COM1（/dev/ttyUSB0）已断开连接，本次操作已中止。请检查串口线或转换器后重试。"));
    QCOMPARE(link.ClosePort(), 0);   // closed and sound
    // Choosing the port again takes the port the system has now.
    link.setPortNumber(1);
    QCOMPARE(link.OpenPortIfClosed(), 0);
    QCOMPARE(ports.created, (QStringList{"/dev/ttyUSB0", "/dev/ttyS0"}));
}

void DeviceLinkTest::portIsLookedUpOncePerChoice()
{
    // Finding COMn walks the system's device tree: not at construction (the
    // program chooses its stored port right after), once for each choice.
    FakeClock clock;
    FakePortFactory ports(clock);
    QList<int> lookups;
    devlink::DeviceLink link(ports, clock, [&](int com) {
        lookups << com;
        return QStringLiteral("/dev/ttyUSB%1").arg(com - 1);
    });
    QCOMPARE(lookups, QList<int>{});
    link.setPortNumber(3);
    QCOMPARE(lookups, QList<int>{3});
    QCOMPARE(link.systemPortName(), QStringLiteral("/dev/ttyUSB2"));
    QCOMPARE(link.OpenPortIfClosed(), 0);
    QCOMPARE(link.faultText(platform::FaultPortInUse), QStringLiteral("串口COM3已被其它程序占用"));
    link.ClosePort();
    QCOMPARE(link.OpenPortIfClosed(), 0);
    link.ClosePort();
    QCOMPARE(lookups, QList<int>{3});
    QCOMPARE(ports.created, (QStringList{"/dev/ttyUSB2"}));

    // A link that was never given a port looks up COM1 when first needed.
    QList<int> later;
    devlink::DeviceLink fresh(ports, clock, [&](int com) {
        later << com;
        return QStringLiteral("/dev/ttyS%1").arg(com - 1);
    });
    QCOMPARE(later, QList<int>{});
    QCOMPARE(fresh.OpenPortIfClosed(), 0);
    QCOMPARE(fresh.systemPortName(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(later, QList<int>{1});
    QCOMPARE(ports.created.last(), QStringLiteral("/dev/ttyS0"));
}

QTEST_GUILESS_MAIN(DeviceLinkTest)
#include "test_device_link.moc"
