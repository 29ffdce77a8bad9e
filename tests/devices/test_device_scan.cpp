// The device scan against virtual devices in the same process, on a fake
// clock: the report, the probes each device took, the pauses, a scan the
// operator stops, and a port that cannot be opened.

#include "support/fakes.h"

#include "devices/device_scan.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/serial_port.h"
#include "settings/settings_store.h"
#include "sim/in_process_port.h"

#include <QDir>
#include <algorithm>
#include <QTemporaryDir>
#include <QtTest>

using sim::DeviceConfig;

namespace {

// Only address and faults are set; the rest of the configuration keeps its defaults, so devices in
// a test differ in nothing else.
DeviceConfig device(quint8 address, sim::Faults faults = {})
{
    DeviceConfig c;
    c.address = address;
    c.faults = faults;
    return c;
}

// A device that answers in time but with a wrong value: at address 4 it sends 05 where 04 is
// expected, and the scan counts it as missing.
sim::Faults wrong()
{
    sim::Faults f;
    f.wrongValue = true;
    return f;
}

sim::Faults late(int ms)
{
    sim::Faults f;
    f.lateMs = ms;
    return f;
}

// Addresses are stored as one byte each, in the given order; 254 becomes the byte FE. The single
// address stays 0, since the scan goes by the queue.
devlink::Destination queueOf(const QList<int> &addresses)
{
    devlink::Destination d;
    d.address = 0;
    for (int a : addresses)
        d.queueAddresses.append(char(a));
    return d;
}

QString spaced(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The checklist that ends every report.
const QString kChecklist = QStringLiteral(
    "如果错误请检查：\r\n"
    "① RS485(RS232)通信连线是否连接好？\r\n"
    "② 通信端口及波特率是否设置正确？\r\n"
    "③ 各无线数传模块是否连接好？\r\n"
    "④ 各无线数传模块参数是否设置正确？\r\n"
    "⑤ 以太网转RS485(RS232)模块是否连接好？\r\n"
    "⑥ 以太网转RS485(RS232)模块参数是否设置正确？\r\n"
    "⑦ 或者重新扫描试试\r\n"
    "⑧ 其它没料到的问题 …，自己无法解决可联系供应商\r\n");

// A line of virtual devices, the program's link on COM1 and what an
// operation works with. steps records, in order, the port opening and
// closing, every write and every pause longer than the block writer's and
// the reply reader's own 1 and 2 ms.
struct ScanLine {
    // Devices join the bus in list order, and that position, not the address, is the index
    // bus.device() takes later. The pause callback captures this, so a ScanLine must stay where it
    // was built and not be copied or moved.
    explicit ScanLine(const QList<DeviceConfig> &devices)
    {
        for (const DeviceConfig &c : devices)
            bus.add(c);
        link.setPortNumber(1);
        clock.onPause = [this] {
            // Whatever happened before the pause is noted first, so a write stands in front of the
            // pause that follows it.
            catchUp();
            if (clock.pauses.last() > 2)
                steps << QStringLiteral("pause %1").arg(clock.pauses.last());
        };
    }

    // Turns the port's counters into steps by comparing them with what was noted last time. Within
    // one call the order is fixed as open, writes, close, whatever the real order was. That works
    // as long as pauses separate these events; several openings between two calls would also give
    // just one step.
    void catchUp()
    {
        // No port exists until the link needs one, and an empty queue never gets that far.
        if (!ports.last)
            return;
        if (ports.last->opens() > opens) {
            opens = ports.last->opens();
            steps << QStringLiteral("open");
        }
        const QList<QByteArray> &writes = ports.record().writes;
        // Continues behind the last write already noted, so calling this again adds nothing twice.
        for (; written < writes.size(); ++written)
            steps << QStringLiteral("write ") + spaced(writes.at(written));
        if (ports.last->closes() > closes) {
            closes = ports.last->closes();
            steps << QStringLiteral("close");
        }
    }

    devices::ScanResult scan(const QList<int> &queue, const devices::ScanProgress &progress = {})
    {
        const devices::ScanResult result = devices::ScanDevices(ctx, queueOf(queue), progress);
        // Picks up what came after the last pause, for which no callback runs any more.
        catchUp();
        return result;
    }

    // The order of these members matters: they are built from top to bottom, and later ones use
    // earlier ones. The port factory needs bus and clock, the link needs the factory, and ctx ties
    // together the link, clock, dialogs, settings and prompts. Destruction runs the other way
    // round.
    testing::FakeClock clock;
    sim::DeviceBus bus;
    sim::InProcessPortFactory ports{bus, clock};
    // The function supplies the port's name for messages; for port 1 it gives sim:COM1, which the
    // text about a lost connection shows in brackets.
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("sim:COM%1").arg(com); }};
    testing::ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts{clock};
    // Must stand before settings, which takes its path from it. The folder is removed with the
    // ScanLine, so no test sees another's settings.
    QTemporaryDir dir;
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
    QStringList steps;
    int opens = 0;
    int closes = 0;
    qsizetype written = 0;
};

} // namespace

// Makes the device list usable as a column of the test table. It must come before scan_data() uses
// it.
Q_DECLARE_METATYPE(QList<DeviceConfig>)

class DeviceScanTest : public QObject {
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void probesAndPauses();
    void stoppedBeforeTheThirdProbe();
    void portCannotBeOpened();
    void portVanishesMidScan();
    void emptyQueueLeavesThePortAlone();
    void addressList_data();
    void addressList();
    void progressText();
};

void DeviceScanTest::scan_data()
{
    QTest::addColumn<QList<DeviceConfig>>("devices");
    QTest::addColumn<QList<int>>("queue");
    QTest::addColumn<QList<quint8>>("connected");
    QTest::addColumn<QList<quint8>>("missing");
    QTest::addColumn<QString>("report");

    // Devices 1 and 3 are not on the line at all, while 4 answers wrongly; the report puts all
    // three under missing without telling them apart.
    QTest::newRow("2 and 4 on the line, 4 answers 5")
        << QList<DeviceConfig>{device(2), device(4, wrong())} << QList<int>{1, 2, 3, 4}
        << QList<quint8>{2} << QList<quint8>{1, 3, 4}
        << QStringLiteral("您共选择了4个设备\r\n"
                          "已连接设备：1个\r\n"
                          "未连接设备：3个\r\n"
                          "\r\n"
                          "已连接设备地址码包括：[2]、\r\n"
                          "\r\n"
                          "未连接设备地址码包括：[1]、[3]、[4]、\r\n"
                          "\r\n")
               + kChecklist;
    // The same result for 1 and 3 without a faulty device on the line.
    QTest::newRow("1, 2, 3 ticked, only 2 answers")
        << QList<DeviceConfig>{device(2)} << QList<int>{1, 2, 3}
        << QList<quint8>{2} << QList<quint8>{1, 3}
        << QStringLiteral("您共选择了3个设备\r\n"
                          "已连接设备：1个\r\n"
                          "未连接设备：2个\r\n"
                          "\r\n"
                          "已连接设备地址码包括：[2]、\r\n"
                          "\r\n"
                          "未连接设备地址码包括：[1]、[3]、\r\n"
                          "\r\n")
               + kChecklist;
    // The checklist stays when every device answered; the queue order is kept.
    QTest::newRow("all answer, in queue order")
        << QList<DeviceConfig>{device(3), device(12), device(254)} << QList<int>{254, 3, 12}
        << QList<quint8>{254, 3, 12} << QList<quint8>{}
        << QStringLiteral("您共选择了3个设备\r\n"
                          "已连接设备：3个\r\n"
                          "未连接设备：0个\r\n"
                          "\r\n"
                          "已连接设备地址码包括：[254]、[3]、[12]、\r\n"
                          "\r\n"
                          "未连接设备地址码包括：\r\n"
                          "\r\n")
               + kChecklist;
    // The limit is 301 ms from the end of the probe's write.
    QTest::newRow("late by 250 ms answers, by 400 ms is missing")
        << QList<DeviceConfig>{device(7, late(250)), device(8, late(400))} << QList<int>{7, 8}
        << QList<quint8>{7} << QList<quint8>{8}
        << QStringLiteral("您共选择了2个设备\r\n"
                          "已连接设备：1个\r\n"
                          "未连接设备：1个\r\n"
                          "\r\n"
                          "已连接设备地址码包括：[7]、\r\n"
                          "\r\n"
                          "未连接设备地址码包括：[8]、\r\n"
                          "\r\n")
               + kChecklist;
}

void DeviceScanTest::scan()
{
    QFETCH(QList<DeviceConfig>, devices);
    QFETCH(QList<int>, queue);
    QFETCH(QList<quint8>, connected);
    QFETCH(QList<quint8>, missing);
    QFETCH(QString, report);

    ScanLine line(devices);
    // The local list named devices does not hide the namespace here: in front of :: only
    // namespaces, types and templates are looked up.
    const devices::ScanResult result = line.scan(queue);
    QCOMPARE(result.connected, connected);
    QCOMPARE(result.missing, missing);
    QCOMPARE(result.queueSize, queue.size());
    QVERIFY(!result.stopped);
    // Missing devices are a normal result and not a fault; fault is for the port itself.
    QCOMPARE(result.fault, 0);
    QCOMPARE(devices::ScanReportText(result), report);
    QVERIFY(!line.link.isOpen());
    QVERIFY(line.dialogs.messages.isEmpty());

    // One probe per queue address, in queue order, taken only by its device.
    const QList<sim::LineEvent> frames = line.ports.record().frames();
    // As many frames as addresses also means that a silent device is not asked a second time.
    QCOMPARE(frames.size(), queue.size());
    for (int i = 0; i < queue.size(); ++i) {
        // The address is padded to two hexadecimal digits and the text put in capitals, as
        // spaced() writes it: 254 gives FE, 3 gives 03.
        QCOMPARE(spaced(frames[i].frame->bytes),
                 QStringLiteral("5A 5B %1 16 01 02").arg(queue[i], 2, 16, QLatin1Char('0')).toUpper());
        const bool onTheLine = std::any_of(devices.begin(), devices.end(),
                                           [&](const DeviceConfig &c) { return c.address == queue[i]; });
        // A probe for an address nobody holds must be taken by no device, so the expected list is
        // empty then.
        const QList<quint8> takenBy = onTheLine ? QList<quint8>{quint8(queue[i])} : QList<quint8>{};
        QCOMPARE(frames[i].addressed, takenBy);
    }
}

void DeviceScanTest::probesAndPauses()
{
    ScanLine line({device(2), device(4, wrong())});
    line.scan({1, 2, 3, 4});

    // Open and settle, each probe followed by 51 ms, then the close's pauses.
    QCOMPARE(line.steps, (QStringList{
                             "open", "pause 5",
                             "write 5A 5B 01 16 01 02", "pause 51",
                             "write 5A 5B 02 16 01 02", "pause 51",
                             "write 5A 5B 03 16 01 02", "pause 51",
                             "write 5A 5B 04 16 01 02", "pause 51",
                             "pause 100", "close", "pause 5",
                         }));
    // One opening and one closing serve the whole queue; the port is not reopened between probes.
    QCOMPARE(line.ports.last->opens(), 1);
    QCOMPARE(line.ports.last->closes(), 1);

    // What each device received and answered.
    QCOMPARE(line.ports.record().framesTakenBy(2), QList<QByteArray>{testing::hex("5A 5B 02 16 01 02")});
    QCOMPARE(line.ports.record().framesTakenBy(4), QList<QByteArray>{testing::hex("5A 5B 04 16 01 02")});
    // Device 0 is the one at address 2 and device 1 the one at address 4. Each counts a single
    // frame although four went over the line.
    QCOMPARE(line.bus.device(0).state().framesHeard, 1u);
    QCOMPARE(line.bus.device(1).state().framesHeard, 1u);
    const QList<sim::LineRecord::SentReply> &replies = line.ports.record().replies;
    // Addresses 1 and 3 leave no reply at all. Device 2 answers with its own address as one byte,
    // device 4 with 05, so the scan has to compare the value and not merely see that something
    // came.
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies[0].reply.from, quint8(2));
    QCOMPARE(replies[0].reply.bytes, testing::hex("02"));
    QCOMPARE(replies[1].reply.from, quint8(4));
    QCOMPARE(replies[1].reply.bytes, testing::hex("05"));
}

// The progress function is asked before each probe and can end the scan by returning false.
void DeviceScanTest::stoppedBeforeTheThirdProbe()
{
    ScanLine line({device(2), device(4)});
    QStringList asked;
    const devices::ScanResult result = line.scan({1, 2, 3, 4}, [&](int index, int total, quint8 address) {
        asked << QStringLiteral("%1/%2 %3").arg(index).arg(total).arg(address);
        // The index counts from zero: 0 and 1 go on, and 2 stops the scan before address 3 is
        // written. Hence three questions are noted but only two probes go out.
        return index < 2;
    });

    QCOMPARE(asked, (QStringList{"0/4 1", "1/4 2", "2/4 3"}));
    QVERIFY(result.stopped);
    QCOMPARE(result.probed(), 2);
    QCOMPARE(result.connected, QList<quint8>{2});
    QCOMPARE(result.missing, QList<quint8>{1});
    // A stopped scan closes the port with the same pauses as a complete one.
    QCOMPARE(line.steps, (QStringList{
                             "open", "pause 5",
                             "write 5A 5B 01 16 01 02", "pause 51",
                             "write 5A 5B 02 16 01 02", "pause 51",
                             "pause 100", "close", "pause 5",
                         }));
    QVERIFY(!line.link.isOpen());
    QCOMPARE(line.bus.device(1).state().framesHeard, 0u);
    // The first line gives the queue's full size of 4, while the counts below cover just the two
    // probed addresses. Addresses 3 and 4 appear in neither list, since nothing is known about
    // them.
    QCOMPARE(devices::ScanReportText(result),
             QStringLiteral("扫描已中止：共4个地址，已扫描2个。\r\n"
                            "您共选择了2个设备\r\n"
                            "已连接设备：1个\r\n"
                            "未连接设备：1个\r\n"
                            "\r\n"
                            "已连接设备地址码包括：[2]、\r\n"
                            "\r\n"
                            "未连接设备地址码包括：[1]、\r\n"
                            "\r\n")
                 + kChecklist);
}

void DeviceScanTest::portCannotBeOpened()
{
    ScanLine line({device(2)});
    // Set before the scan, because the port is created and opened inside it.
    line.ports.setup = [](sim::InProcessPort &port) { port.setOpenFault(platform::FaultPortInUse); };
    int asked = 0;
    // Would let the scan go on if it were called, so the count of zero below shows that the
    // opening failed before any address was reported.
    const devices::ScanResult result = line.scan({1, 2}, [&](int, int, quint8) { return ++asked > 0; });

    QCOMPARE(result.fault, int(platform::FaultPortInUse));
    QCOMPARE(result.probed(), 0);
    QCOMPARE(asked, 0);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("串口COM1已被其它程序占用"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(line.ports.record().writes.isEmpty());
    // The failed attempt counts as an opening; one means it was not tried again.
    QCOMPARE(line.ports.last->opens(), 1);
}

void DeviceScanTest::portVanishesMidScan()
{
    ScanLine line({device(1), device(2), device(3)});
    // The port accepts the probes for 1 and 2 and is gone at the write for 3.
    line.ports.setup = [](sim::InProcessPort &port) { port.vanishAfterWrites(2); };
    const devices::ScanResult result = line.scan({1, 2, 3});

    // Two probes went out; the third write found the port gone: shown once,
    // the scan ends there with what it had.
    QCOMPARE(result.fault, int(platform::FaultDisconnected));
    // Address 3 is in neither list: its probe never went out, so it must not be reported as
    // missing. Results gathered before the fault are kept.
    QCOMPARE(result.connected, (QList<quint8>{1, 2}));
    QVERIFY(result.missing.isEmpty());
    // The failed third write is not recorded as a write.
    QCOMPARE(line.ports.record().writes.size(), 2);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("串口COM1（sim:COM1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。"));
    QVERIFY(!line.link.isOpen());
}

void DeviceScanTest::emptyQueueLeavesThePortAlone()
{
    ScanLine line({device(1)});
    const devices::ScanResult result = line.scan({});
    QCOMPARE(result.queueSize, 0);
    QCOMPARE(result.probed(), 0);
    QVERIFY(line.steps.isEmpty());
    // Not merely unopened: no port was created, so steps stays empty and no dialog can come from
    // it.
    QCOMPARE(line.ports.last, nullptr);
    QVERIFY(line.dialogs.messages.isEmpty());
}

// The separator follows each address, the last one included. An empty list gives an empty text,
// which leaves the bare label in the report.
void DeviceScanTest::addressList_data()
{
    QTest::addColumn<QList<quint8>>("addresses");
    QTest::addColumn<QString>("list");
    QTest::newRow("none") << QList<quint8>{} << QString();
    QTest::newRow("3 and 12") << QList<quint8>{3, 12} << QStringLiteral("[3]、[12]、");
    // Near both ends of the byte range, and 0 has to appear as a number, not as a character.
    QTest::newRow("0 and 254") << QList<quint8>{0, 254} << QStringLiteral("[0]、[254]、");
}

void DeviceScanTest::addressList()
{
    QFETCH(QList<quint8>, addresses);
    QFETCH(QString, list);
    QCOMPARE(devices::ScanAddressList(addresses), list);
}

void DeviceScanTest::progressText()
{
    // The arguments come in the order the progress function receives them: index, total, address.
    // The index counts from zero, so 1 is shown as the second of four.
    QCOMPARE(devices::ScanProgressText(1, 4, 5), QStringLiteral("正在扫描地址 5（第2个，共4个）…"));
}

QTEST_MAIN(DeviceScanTest)
#include "test_device_scan.moc"
