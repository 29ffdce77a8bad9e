// The traffic log: its lines as the operator reads them, frames put together
// from the block writer's pieces, the lines of real operations against
// virtual devices on a fake clock (a caption send, a scan with a silent
// device, the two-channel readback), port faults told once, and the files:
// rotation at the bound, a line cut by a crash.

#include "support/link_rig.h"
#include "support/sim_line.h"

#include "captions/caption_send.h"
#include "devices/device_scan.h"
#include "devices/font_library.h"
#include "devices/readback.h"
#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_text_encoding.h"
#include "link/port_session.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"
#include "link/two_part_reply.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testing::hex;

namespace {

// Day and hour that the fake clocks' milliseconds are added to. A fresh rig's clock already stands
// at 1000, so a line logged before any pause is stamped 21:00:01.000, as portMissingAtOpening
// shows.
const QDateTime kBase(QDate(2026, 12, 15), QTime(21, 0));

// Lines stamped with the fake clock's time, from 21:00 on.
void Listen(devlink::DeviceLink &link, testing::FakeClock &clock, QStringList &lines)
{
    // The clock is asked anew for each stamp, so a line carries the fake time at which it was
    // made, pauses included. Both lambdas hold references: the clock and the list have to be alive
    // whenever the link logs.
    link.trafficLog().setTimeSource([&clock] { return kBase.addMSecs(clock.nowMs()); });
    link.trafficLog().addListener([&lines](const QString &line) { lines << line; });
}

// Same look as the byte column of a log line: two upper-case digits a byte, one blank between,
// none at the ends. It does not cut at 256 bytes, so it suits short frames only.
QString Spaced(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// A file that cannot be opened gives a text of its own instead of an empty array, so a failed
// comparison tells a missing file from an empty one.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper, not from the test that called it: the test is marked failed
// but runs on. The file is closed when f goes out of scope, so the bytes are on disk before the
// caller opens the log.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Qt Test runs the slots in the order declared and pairs each _data slot by name with the test
// that fetches its rows, so the two names must change together. Each test builds its own rig or
// temporary folder, so none depends on what an earlier one left behind.
class TrafficLogTest : public QObject {
    Q_OBJECT
private slots:
    void lineFormat_data();
    void lineFormat();
    void frameLabels_data();
    void frameLabels();
    void parseLine_data();
    void parseLine();
    void fontBlockIsOneLine();
    void nothingAssembledWhileNobodyListens();
    void captionSend();
    void scanWithASilentDevice();
    void readback();
    void replyOfAnotherLength();
    void captionInformationInTwoParts();
    void fontEraseAcknowledgedByThree_data();
    void fontEraseAcknowledgedByThree();
    void portVanishesMidFrame();
    void portMissingAtOpening();
    void rotationAtTheBound();
    void tornLastLine();
    void tornLongLine_data();
    void tornLongLine();
};

void TrafficLogTest::lineFormat_data()
{
    // The direction travels as an int and is cast back in lineFormat, which spares registering the
    // enum as a meta type for the table.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("line");
    const QString head = QStringLiteral("2026-12-15 21:11:41.007 | COM3（/dev/ttyUSB0） | 1200 | ");
    QTest::newRow("sent")
        << int(devlink::TrafficDirection::Sent) << "0x16 扫描设备" << "地址 5" << hex("5A 5B 05 16 01 02")
        << devlink::kTrafficSentText
        << head + QStringLiteral("发送 | 0x16 扫描设备 | 地址 5 | 6 字节 | 5A 5B 05 16 01 02 | 已发送");
    // No bytes at all still fill both columns: the length reads 0 and the byte column a dash, so
    // the number of columns stays the same for a reader that splits the line.
    QTest::newRow("silence")
        << int(devlink::TrafficDirection::Received) << "0x16 扫描设备" << "地址 5" << QByteArray()
        << devlink::kTrafficSilentText.arg(301)
        << head + QStringLiteral("接收 | 0x16 扫描设备 | 地址 5 | 0 字节 | - | 301 毫秒内无应答");
    // An empty command and an empty destination become dashes in the same way. This is the shape
    // of a fault that belongs to no frame.
    QTest::newRow("port fault, nothing sent")
        << int(devlink::TrafficDirection::Port) << "" << "" << QByteArray()
        << devlink::kTrafficPortFaultText.arg("该串口不存在！")
        << head + QStringLiteral("串口 | - | - | 0 字节 | - | 串口故障：该串口不存在！");
    // The first 256 bytes, then the mark; the length is the whole frame's.
    QByteArray block = hex("5A 5B FF 91 07") + QByteArray(4096, char(0xA5));
    // Five header bytes plus 251 data bytes (i from 5 to 255) make the 256 that are shown, while
    // the length column keeps the full 5 + 4096 = 4101.
    QString shown = QStringLiteral("5A 5B FF 91 07");
    for (int i = 5; i < 256; ++i)
        shown += QStringLiteral(" A5");
    QTest::newRow("a font block, cut")
        << int(devlink::TrafficDirection::Sent) << "0x91 字库块" << "地址 255" << block
        << devlink::kTrafficSentText
        << head + QStringLiteral("发送 | 0x91 字库块 | 地址 255 | 4101 字节 | ") + shown
               + QStringLiteral(" … | 已发送");
    // The other side of the bound: with exactly 256 bytes everything is shown and no mark follows,
    // so the cut begins at the 257th byte.
    QTest::newRow("256 bytes, not cut")
        << int(devlink::TrafficDirection::Received) << "0x89 诊断读出" << "地址 255"
        << QByteArray(256, char(0x0F)) << devlink::kTrafficAnsweredText
        << head + QStringLiteral("接收 | 0x89 诊断读出 | 地址 255 | 256 字节 | ")
               + QStringList(256, QStringLiteral("0F")).join(QLatin1Char(' '))
               + QStringLiteral(" | 收到应答");
}

void TrafficLogTest::lineFormat()
{
    QFETCH(int, direction);
    QFETCH(QString, command);
    QFETCH(QString, destination);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    QFETCH(QString, line);
    devlink::TrafficRecord r;
    // Seven milliseconds must come out as .007. Without the leading zeros the stamps would differ
    // in width and no longer sort as text.
    r.time = QDateTime(QDate(2026, 12, 15), QTime(21, 11, 41, 7));
    r.port = QStringLiteral("COM3（/dev/ttyUSB0）");
    r.baud = 1200;
    r.direction = devlink::TrafficDirection(direction);
    r.command = command;
    r.destination = destination;
    r.bytes = bytes;
    r.outcome = outcome;
    QCOMPARE(devlink::FormatTrafficLine(r), line);
}

void TrafficLogTest::frameLabels_data()
{
    using namespace devlink;
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("destination");
    // The two kinds of destination used below. With a queue the frame itself goes to address 255
    // and the queue's bytes 03 0A C8 are listed in decimal as 3 10 200; a single device shows just
    // its own address, 37.
    Destination queue;
    queue.queueAddresses = hex("03 0A C8");
    Destination one;
    one.address = 37;
    QTest::newRow("read version") << ReadVersionCommand(1) << "0x10 读版本号" << "地址 255";
    QTest::newRow("write address") << WriteAddressCommand(12) << "0x11 修改设备地址" << "地址 255";
    QTest::newRow("read address") << ReadAddressCommand(0) << "0x12 读设备地址" << "地址 255";
    QTest::newRow("boot display set")
        << BootDisplaySetHeader(one, true, 2) << "0x13 开机字幕显示项目" << "地址 37";
    // Same code 0x13 as the row before but another command. The codes 0x15, 0x19, 0x22 and 0x90
    // also come back with a second text further down, so a label cannot be looked up by the code
    // byte alone.
    QTest::newRow("display function to a queue")
        << DisplayFunctionCommand(queue, 12) << "0x13 显示功能" << "地址 255，队列 3 10 200";
    QTest::newRow("video") << VideoBackgroundCommand(4) << "0x14 视频背景与描边" << "地址 255";
    QTest::newRow("restart") << RestartHeader(one) << "0x15 设备重启" << "地址 37";
    QTest::newRow("delete boot captions") << DeleteBootCaptionsCommand() << "0x15 删除开机字幕" << "地址 255";
    QTest::newRow("probe") << ScanProbeCommand(254) << "0x16 扫描设备" << "地址 254";
    QTest::newRow("baud") << BaudCommand(3) << "0x17 修改波特率" << "地址 255";
    QTest::newRow("captions off") << CaptionsSwitchHeader(one, false) << "0x19 关闭字幕" << "地址 37";
    // Here the queue's addresses are not in the header but follow as a block of their own. The
    // label has to find them in the joined bytes, as they stand once the log has put the pieces
    // together.
    QTest::newRow("captions on, queue as its own write")
        << CaptionsSwitchHeader(queue, true) + QueueBlock(queue) << "0x19 恢复字幕"
        << "地址 255，队列 3 10 200";
    QTest::newRow("scroll parameters") << ScrollParametersHeader(one) << "0x20 滚动参数" << "地址 37";
    QTest::newRow("scroll refresh")
        << ScrollTextHeader(queue, kScrollRefresh) << "0x22 滚动字幕刷新" << "地址 255，队列 3 10 200";
    QTest::newRow("scroll append") << ScrollTextHeader(one, kScrollAppend) << "0x22 滚动字幕追加" << "地址 37";
    QTest::newRow("static") << StaticTextHeader(one, {}, 4) << "0x23 静止字幕" << "地址 37";
    QTest::newRow("timed close") << TimedCloseCommand(one, 30, true) << "0x24 定时关闭" << "地址 37";
    QTest::newRow("boot scroll") << BootScrollHeader(one, 0, 8) << "0x80 开机滚动信息" << "地址 37";
    QTest::newRow("picture text") << PictureTextHeader(one, {}) << "0x81 滚动图文短信" << "地址 37";
    QTest::newRow("caption info") << ReadCaptionInfoCommand(5) << "0x84 读当前字幕信息" << "地址 5";
    QTest::newRow("static picture")
        << StaticPictureHeader(one, 16, 16, {}, 0) << "0x88 静止图片" << "地址 37";
    QTest::newRow("diagnostic") << DiagnosticCommand(2) << "0x89 诊断读出" << "地址 255";
    QTest::newRow("static parameters")
        << StaticDisplayParametersHeader(one, {}) << "0x8B 静止显示参数" << "地址 37";
    QTest::newRow("erase") << EraseFontLibraryCommand() << "0x90 擦除字库" << "地址 255";
    // Shares 0x90 with the erase in the row above. Mixing the two up would show a harmless read as
    // the erasing of a font library.
    QTest::newRow("glyph") << ReadStaticGlyphCommand(5) << "0x90 读静止字模信息" << "地址 5";
    QTest::newRow("font block") << FontBlockHeader(50) << "0x91 字库块" << "地址 255";
    // A code that has no name keeps its number in the label, and the address is still taken from
    // the third byte, here 01.
    QTest::newRow("unknown code") << hex("5A 5B 01 42 00") << "0x42 未知数据" << "地址 1";
    // Without the leading 5A 5B no byte can be taken for a code or an address: the label has no
    // number and the destination is a dash.
    QTest::newRow("not a frame") << hex("31 32 33 34") << "未知数据" << "-";
}

void TrafficLogTest::frameLabels()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, command);
    QFETCH(QString, destination);
    const devlink::FrameLabel label = devlink::LabelFrame(frame);
    QCOMPARE(label.command, command);
    QCOMPARE(label.destination, destination);
}

void TrafficLogTest::parseLine_data()
{
    // The parser gives back less than the line holds: the command without its 0x code, and the
    // addresses as one list, the frame's own first and then the queue's, so 255 with queue 3 10
    // 200 becomes four numbers.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("addresses");
    const QString head = QStringLiteral("2026-12-15 21:11:41.007 | COM1 | 115200 | ");
    QTest::newRow("queue") << head + "发送 | 0x22 滚动字幕刷新 | 地址 255，队列 3 10 200 | 16 字节 | 5A | 已发送"
                           << true << "滚动字幕刷新" << QList<int>{255, 3, 10, 200};
    QTest::newRow("reply") << head + "接收 | 0x16 扫描设备 | 地址 5 | 1 字节 | 05 | 收到应答" << true
                           << "扫描设备" << QList<int>{5};
    QTest::newRow("port") << head + "串口 | - | - | 0 字节 | - | 串口故障：EOF" << true << "-"
                          << QList<int>{};
    // Cut inside the destination, "地址 2" could be the start of 255. The line is refused as a
    // whole, so that no wrong address is read from it.
    QTest::newRow("cut by a crash") << head + "发送 | 0x22 滚动字幕刷新 | 地址 2" << false << ""
                                    << QList<int>{};
    QTest::newRow("other text") << "hello" << false << "" << QList<int>{};
}

void TrafficLogTest::parseLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QString, command);
    QFETCH(QList<int>, addresses);
    const auto fields = devlink::ParseTrafficLine(line);
    QCOMPARE(fields.has_value(), ok);
    // The comparison above has already left the test if the parser and the row disagree, so the
    // fields can be read here. For refused lines the row's command and addresses are fillers and
    // are not compared.
    if (ok) {
        QCOMPARE(fields->command, command);
        QCOMPARE(fields->addresses, addresses);
    }
}

// Header and 4096 data bytes, written as 1 + 64 writes: one line.
void TrafficLogTest::fontBlockIsOneLine()
{
    testing::LinkRig rig;
    QStringList lines;
    Listen(rig.link, rig.clock, lines);
    rig.link.setBaudRate(57600);
    devlink::PortSession session(rig.link, {});
    QVERIFY(session.open());
    QByteArray data(4096, '\0');
    // The data counts 00 to FF over and over, so a lost, doubled or swapped block would show up in
    // the line; equal bytes would hide it. The 251 data bytes that fit after the header run from
    // 00 to FA.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    QVERIFY(session.write({{devlink::FontBlockHeader(7)}, {data}}));
    // The header is one write and 4096 / 64 = 64 blocks follow, 65 in all, yet the log must hold a
    // single line for them.
    QCOMPARE(rig.port().writes.size(), 65);
    QCOMPARE(lines.size(), 1);
    QString shown = QStringLiteral("5A 5B FF 91 07");
    for (int i = 0; i < 251; ++i)
        shown += QStringLiteral(" %1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    // Stamped when its last byte went out.
    QCOMPARE(lines[0], QStringLiteral("2026-12-15 21:00:01.137 | COM1（/dev/fake1） | 57600 | 发送 | 0x91 字库块 | "
                                      "地址 255 | 4101 字节 | ")
                           + shown + QStringLiteral(" … | 已发送"));
    // Closing must not bring out the same frame a second time, nor a line of its own.
    QVERIFY(session.close());
    QCOMPARE(lines.size(), 1);
}

// With no file and no listener the link does no work for the log; a
// listener that comes later starts at the next frame.
void TrafficLogTest::nothingAssembledWhileNobodyListens()
{
    testing::LinkRig rig;
    // Neither a file nor a listener is attached yet. Setting the time source and adding the
    // listener in Listen is what turns this to true below.
    QVERIFY(!rig.link.trafficLog().active());
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    // A font block header announces 4096 bytes that do not follow here. Had the log kept it, the
    // probe written later would be taken for the block's data, and the line would read 0x91
    // instead of a 6-byte 0x16.
    QCOMPARE(devlink::WriteBlocks(rig.link, devlink::FontBlockHeader(1)), 0);
    QStringList lines;
    Listen(rig.link, rig.clock, lines);
    QVERIFY(rig.link.trafficLog().active());
    QCOMPARE(devlink::WriteBlocks(rig.link, devlink::ScanProbeCommand(3)), 0);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(QStringLiteral("| 0x16 扫描设备 | 地址 3 | 6 字节 | 5A 5B 03 16 01 02 | 已发送")));
}

// "刷新发送" of a scrolling caption to a queue: header, size block and codes
// are written apart, the log holds the one frame the device took.
void TrafficLogTest::captionSend()
{
    testing::SimLine line({sim::DeviceConfig{}});
    QStringList lines;
    Listen(line.link, line.clock, lines);
    captions::CaptionSendRequest request;
    request.mode = captions::ScrollLarge;
    request.text = QStringLiteral("欢迎光临");
    request.autoCloseText = QStringLiteral("0");
    devlink::Destination queue;
    // Two addresses in the queue, so that the frame has a part between its header and its size
    // block that the log must join in the right place.
    queue.queueAddresses = hex("01 03");
    request.destination = testing::ChoiceFor(queue);
    captions::CaptionMemory memory;
    QVERIFY(captions::SendCaption(line.ctx, request, memory).sent);

    // The frame adds up to 6 header bytes, 2 queue addresses, 3 size bytes and the text. Four
    // characters encode to 8 bytes, which is the 08 that ends the size block: 6 + 2 + 3 + 8 = 19,
    // the length in the log line.
    const QByteArray frame = hex("5A 5B FF 22 02 00 01 03 00 00 08") + devlink::EncodeDeviceText(request.text);
    // The line's record of writes puts the baud rate before each one. With the rates removed and
    // the writes joined, what is left is what went over the wire, so the frame is checked against
    // the device's side before the log is checked against the frame.
    QCOMPARE(line.writes().join(QLatin1Char(' ')).remove(QStringLiteral("115200 ")), Spaced(frame));
    QCOMPARE(lines, QStringList{QStringLiteral("2026-12-15 21:00:01.055 | COM1（sim:COM1） | 115200 | 发送 | "
                                               "0x22 滚动字幕刷新 | 地址 255，队列 1 3 | 19 字节 | ")
                                + Spaced(frame) + QStringLiteral(" | 已发送")});
}

// Addresses 1 to 3 with one device at 2: the probes, the answer and the two
// silences, each at the time it happened.
void TrafficLogTest::scanWithASilentDevice()
{
    sim::DeviceConfig device;
    device.address = 2;
    testing::SimLine line({device});
    QStringList lines;
    Listen(line.link, line.clock, lines);
    devlink::Destination queue;
    queue.queueAddresses = hex("01 02 03");
    // The scan's own result is checked as well as its lines, so a wrong log cannot be excused by a
    // scan that went differently.
    const devices::ScanResult result = devices::ScanDevices(line.ctx, queue);
    QCOMPARE(result.connected, QList<quint8>{2});
    const QString at = QStringLiteral("2026-12-15 21:00:%1 | COM1（sim:COM1） | 115200 | ");
    // The stamps pin the scan's pace. A silent address takes 357 ms until the next probe (01.007
    // to 01.364), one that answers takes 55 (01.364 to 01.419). The silence is logged when the
    // wait is over, 304 ms after the probe, though the wait it names is 301.
    QCOMPARE(lines, (QStringList{
        at.arg("01.007") + "发送 | 0x16 扫描设备 | 地址 1 | 6 字节 | 5A 5B 01 16 01 02 | 已发送",
        at.arg("01.311") + "接收 | 0x16 扫描设备 | 地址 1 | 0 字节 | - | 301 毫秒内无应答",
        at.arg("01.364") + "发送 | 0x16 扫描设备 | 地址 2 | 6 字节 | 5A 5B 02 16 01 02 | 已发送",
        at.arg("01.366") + "接收 | 0x16 扫描设备 | 地址 2 | 1 字节 | 02 | 收到应答",
        at.arg("01.419") + "发送 | 0x16 扫描设备 | 地址 3 | 6 字节 | 5A 5B 03 16 01 02 | 已发送",
        at.arg("01.723") + "接收 | 0x16 扫描设备 | 地址 3 | 0 字节 | - | 301 毫秒内无应答",
    }));
}

// Both channels at 2400: at 1200 nothing answers, at 2400 the address and
// the version; the rate of each line is the rate the link had.
void TrafficLogTest::readback()
{
    QList<sim::DeviceConfig> devices;
    // One device on each channel, with addresses 8 and 9 so that the answers can be told apart.
    // Baud code 1 makes both deaf at 1200 and answering at 2400.
    for (int c = 0; c < 2; ++c) {
        sim::DeviceConfig d;
        d.address = quint8(8 + c);
        d.channel = c;
        d.baudCode = 1;
        devices << d;
    }
    testing::SimLine line(devices);
    QStringList lines;
    Listen(line.link, line.clock, lines);
    // The answer is laid ready before the call, because the readback runs to its end without
    // returning to the test.
    line.dialogs.answers = {true};
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, false);
    QVERIFY(result.ran);
    // The channels are read one after the other and the box ends up with the address of the
    // second, 9.
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("9")));
    const QString at = QStringLiteral("2026-12-15 21:00:01.%1 | COM1（sim:COM1） | %2 | ");
    // Byte five of each command is the channel, 00 in the first six lines and 01 in the last six.
    // The second channel starts again at 1200 instead of keeping the 2400 just found, so its lines
    // repeat the first ones exactly 453 ms later (012 and 465, 334 and 787).
    QCOMPARE(lines, (QStringList{
        at.arg("012", "1200") + "发送 | 0x12 读设备地址 | 地址 255 | 6 字节 | 5A 5B FF 12 00 00 | 已发送",
        at.arg("215", "1200") + "接收 | 0x12 读设备地址 | 地址 255 | 0 字节 | - | 200 毫秒内无应答",
        at.arg("332", "2400") + "发送 | 0x12 读设备地址 | 地址 255 | 6 字节 | 5A 5B FF 12 00 00 | 已发送",
        at.arg("334", "2400") + "接收 | 0x12 读设备地址 | 地址 255 | 1 字节 | 08 | 收到应答",
        at.arg("346", "2400") + "发送 | 0x10 读版本号 | 地址 255 | 6 字节 | 5A 5B FF 10 00 02 | 已发送",
        at.arg("348", "2400") + "接收 | 0x10 读版本号 | 地址 255 | 1 字节 | 78 | 收到应答",
        at.arg("465", "1200") + "发送 | 0x12 读设备地址 | 地址 255 | 6 字节 | 5A 5B FF 12 01 00 | 已发送",
        at.arg("668", "1200") + "接收 | 0x12 读设备地址 | 地址 255 | 0 字节 | - | 200 毫秒内无应答",
        at.arg("785", "2400") + "发送 | 0x12 读设备地址 | 地址 255 | 6 字节 | 5A 5B FF 12 01 00 | 已发送",
        at.arg("787", "2400") + "接收 | 0x12 读设备地址 | 地址 255 | 1 字节 | 09 | 收到应答",
        at.arg("799", "2400") + "发送 | 0x10 读版本号 | 地址 255 | 6 字节 | 5A 5B FF 10 01 02 | 已发送",
        at.arg("801", "2400") + "接收 | 0x10 读版本号 | 地址 255 | 1 字节 | 78 | 收到应答",
    }));
}

// A device that adds a stray byte to its answer: the scan counts it
// missing, the log shows what came.
void TrafficLogTest::replyOfAnotherLength()
{
    sim::DeviceConfig device;
    device.address = 4;
    // The answer still begins with the right address, 04, and only its length is wrong. That alone
    // makes the scan count the device as missing.
    device.faults.extraBytes = 1;
    testing::SimLine line({device});
    QStringList lines;
    Listen(line.link, line.clock, lines);
    devlink::Destination queue;
    queue.queueAddresses = hex("04");
    QCOMPARE(devices::ScanDevices(line.ctx, queue).missing, QList<quint8>{4});
    QCOMPARE(lines.size(), 2);
    // Both bytes appear, the right one and the stray EE, so the operator can tell a device that
    // answers badly from one that is silent.
    QVERIFY2(lines[1].endsWith(QStringLiteral("| 接收 | 0x16 扫描设备 | 地址 4 | 2 字节 | 04 EE | 应答长度不符（应为 1 字节）")),
             qPrintable(lines[1]));
}

void TrafficLogTest::captionInformationInTwoParts()
{
    testing::LinkRig rig;
    QStringList lines;
    Listen(rig.link, rig.clock, lines);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    // The command has to be sent first: the received line takes its name and address from the
    // frame that went out before it, since the reply itself holds neither.
    QCOMPARE(devlink::WriteBlocks(rig.link, devlink::ReadCaptionInfoCommand(5)), 0);
    // Three header bytes and two of the body, then nothing more. The header's first two bytes, 00
    // 02, give a body of 2 + 39 = 41 bytes, so 3 + 41 = 44 are due and 5 have come.
    rig.port().receive(hex("00 02 01 41 42"));
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(
        rig.link, 3, [](const QByteArray &h) { return (quint8(h[0]) << 8 | quint8(h[1])) + 39; }, 500);
    // The two parts are judged separately: a header that came whole is handed over even though its
    // body is missing. The log, in contrast, has one line for both, with the 5 bytes that came and
    // the 44 due.
    QVERIFY(reply.header);
    QVERIFY(!reply.body);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith(QStringLiteral("| 发送 | 0x84 读当前字幕信息 | 地址 5 | 5 字节 | 5A 5B 05 84 FE | 已发送")));
    QVERIFY(lines[1].endsWith(QStringLiteral("| 接收 | 0x84 读当前字幕信息 | 地址 5 | 5 字节 | 00 02 01 41 42 | "
                                             "应答不完整（应为 44 字节）")));
}

// The port goes after two of a font block's writes: the frame's line tells
// the fault, and the session's report of the same fault adds no line.
// The erase goes to every device and each answers with its own 55: one line
// with all the bytes that came, counted; a wrong byte among them is told.
void TrafficLogTest::fontEraseAcknowledgedByThree_data()
{
    QTest::addColumn<int>("wrongOne");
    QTest::addColumn<QString>("reply");
    // An index of -1 matches no device in the loop, so all three answer correctly.
    QTest::newRow("three 55s") << -1 << QStringLiteral("3 字节 | 55 55 55 | 收到 3 个应答");
    QTest::newRow("the second answers 56")
        << 1 << QStringLiteral("3 字节 | 55 56 55 | 应答有误（应为一个或多个 55）");
}

void TrafficLogTest::fontEraseAcknowledgedByThree()
{
    QFETCH(int, wrongOne);
    QFETCH(QString, reply);
    QList<sim::DeviceConfig> devices;
    for (int n = 0; n < 3; ++n) {
        sim::DeviceConfig d;
        d.address = quint8(n + 1);
        // Erasing takes 1000, 1010 and 1020 ms, so the answers come one by one in the order of the
        // devices. That is why the wrong byte of device index 1 stands in the middle, 55 56 55,
        // and why the reader has to go on listening after the first 55.
        d.eraseMs = 1000 + 10 * n;
        d.faults.wrongValue = n == wrongOne;
        devices << d;
    }
    testing::SimLine line(devices);
    QStringList lines;
    Listen(line.link, line.clock, lines);
    devices::SendErase(line.ctx);
    // One line sent and one received, however many devices answer. A line per answer would make
    // four here.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral("发送 | 0x90 擦除字库 | 地址 255 | 5 字节 | 5A 5B FF 90 00 | 已发送")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("接收 | 0x90 擦除字库 | 地址 255 | ") + reply), qPrintable(lines[1]));
}

void TrafficLogTest::portVanishesMidFrame()
{
    testing::LinkRig rig;
    QStringList lines;
    Listen(rig.link, rig.clock, lines);
    devlink::PortSession session(rig.link, {});
    QVERIFY(session.open());
    // Set after the opening and before the first write, so the port takes the header and one block
    // of 64 and is gone at the third write.
    rig.port().failAfterWrites = 2;
    QVERIFY(!session.write({{devlink::FontBlockHeader(0)}, {QByteArray(4096, '\x11')}}));
    QCOMPARE(session.fault(), int(platform::FaultDisconnected));
    const QString fault = rig.link.faultText(platform::FaultDisconnected);
    // One line, although both the write and the session's own close run into the same fault.
    QCOMPARE(lines.size(), 1);
    // The length is 5 + 64 + 64 = 133: the block whose write failed is counted too, so the line
    // shows what was handed to the port and not what surely left it. At 133 bytes it stays below
    // the 256 bound and is shown whole.
    QVERIFY2(lines[0].endsWith(QStringLiteral("| 发送 | 0x91 字库块 | 地址 255 | 133 字节 | ")
                               .append(Spaced(hex("5A 5B FF 91 00") + QByteArray(128, '\x11'))) + " | 串口故障："
                           + fault),
             qPrintable(lines[0]));
}

void TrafficLogTest::portMissingAtOpening()
{
    testing::LinkRig rig;
    // The fault has to be arranged before the session opens, since the fake port is created, and
    // this function run on it, at the opening.
    rig.ports.setup = [](testing::FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    QStringList lines;
    Listen(rig.link, rig.clock, lines);
    devlink::PortSession session(rig.link, {});
    QVERIFY(!session.open());
    // The stamp is the clock's starting value, as a failed opening takes no pause. There is no
    // frame yet to name, hence the dashes, but port and rate are filled in so that the operator
    // sees which choice failed.
    QCOMPARE(lines, QStringList{QStringLiteral("2026-12-15 21:00:01.000 | COM1（/dev/fake1） | 115200 | 串口 | - | - | "
                                               "0 字节 | - | 串口故障：该串口不存在！")});
}

// A bound of 400 bytes and three files: the lines move down through
// traffic.log.1 and .2, the oldest go, none is split, none is lost in between.
void TrafficLogTest::rotationAtTheBound()
{
    QTemporaryDir dir;
    // The folder lies inside a fresh temporary one and the test does not create it; the opening
    // below must succeed all the same.
    const QString folder = devlink::TrafficLogFolder(dir.path());
    QCOMPARE(folder, QDir(dir.path()).filePath("log"));
    devlink::TrafficLog log;
    QVERIFY(log.openFile(folder, 400, 3));
    QCOMPARE(log.folder(), folder);
    int n = 0;
    // The time source reads n by reference and the loop below counts with the same n, so line n is
    // stamped n milliseconds after 21:00 and each line can be recognised by its stamp.
    log.setTimeSource([&n] { return kBase.addMSecs(n); });
    QStringList all;
    log.addListener([&all](const QString &line) { all << line; });
    for (n = 0; n < 20; ++n)
        log.written(devlink::ScanProbeCommand(quint8(n)), 0);
    // Each line is 115 bytes with its CR LF: three fit in 400.
    QCOMPARE(all[0].toUtf8().size() + 2, 115);
    // The list must match exactly, so a leftover traffic.log.3 would fail here as surely as a
    // missing file.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"traffic.log", "traffic.log.1", "traffic.log.2"}));
    // Lines from up to but not including to, in the form they have on disk. The listener gets them
    // without the CR LF, so it is added here.
    auto linesOf = [&all](int from, int to) {
        QByteArray out;
        for (int i = from; i < to; ++i)
            out += all[i].toUtf8() + "\r\n";
        return out;
    };
    QCOMPARE(ReadFile(QDir(folder).filePath("traffic.log")), linesOf(18, 20));
    QCOMPARE(ReadFile(QDir(folder).filePath("traffic.log.1")), linesOf(15, 18));
    QCOMPARE(ReadFile(QDir(folder).filePath("traffic.log.2")), linesOf(12, 15));
    // The viewer's tail reaches back through the rotated files.
    QCOMPARE(devlink::ReadTrafficLogTail(folder, 6), all.mid(14, 6));
    // Asking for more than there is gives the eight lines that are left, not an error.
    QCOMPARE(devlink::ReadTrafficLogTail(folder, 100), all.mid(12));
}

// A crash cut the last line: the tail leaves it out, and opening the file
// again cuts it off, so that the next line follows the last whole one.
void TrafficLogTest::tornLastLine()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("traffic.log");
    const QByteArray whole = "2026-12-15 21:00:00.000 | COM1 | 115200 | 发送 | 0x16 扫描设备 | 地址 1 | 6 字节 | "
                             "5A 5B 01 16 01 02 | 已发送\r\n";
    const QByteArray torn = "2026-12-15 21:00:00.300 | COM1 | 115200 | 接收 | 0x16 扫";
    WriteFile(path, whole + torn);
    // Read before the file is opened for writing, because the opening removes the torn part: this
    // way the reader is shown to skip it by itself. The two bytes chopped off are the CR LF, which
    // the tail does not return.
    QCOMPARE(devlink::ReadTrafficLogTail(dir.path(), 10), QStringList{QString::fromUtf8(whole.chopped(2))});
    QVERIFY(!devlink::ParseTrafficLine(QString::fromUtf8(torn)));

    devlink::TrafficLogFile file(dir.path());
    QVERIFY(file.open());
    // The file object is still open when the content is read back below, so append has to bring
    // the line to disk at once. A log that held it back until closing would lose its last lines in
    // the very crash this test is about.
    QVERIFY(file.append(QStringLiteral("next")));
    QCOMPARE(ReadFile(path), whole + "next\r\n");
    // "next" is no traffic line, yet the tail returns it: what counts as whole there is the line
    // end and not the columns.
    QCOMPARE(devlink::ReadTrafficLogTail(dir.path(), 10),
             (QStringList{QString::fromUtf8(whole.chopped(2)), "next"}));
}

// A file that is one cut line, or ends in a cut line longer than what is
// read back at a time: the cut goes back to the last line end, or to nothing.
void TrafficLogTest::tornLongLine_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<QByteArray>("torn");
    const QByteArray line = "2026-12-15 21:00:00.000 | COM1 | 115200 | 发送 | 0x16 扫描设备 | 地址 1 | 6 字节 | "
                            "5A 5B 01 16 01 02 | 已发送\r\n";
    // No line end anywhere in the file, so the search reaches the beginning and the file is
    // emptied; "next" becomes its first line.
    QTest::newRow("only a cut line") << QByteArray() << QByteArray("2026-12-15 21:00");
    QTest::newRow("cut line of 200 KiB") << line << QByteArray(200 * 1024, 'A');
    // The last line end lies directly before the final 65536 bytes, where a search going back in
    // pieces of that size could miss it by one. Three whole lines stand in front, so cutting one
    // line too many would show.
    QTest::newRow("cut line of exactly 64 KiB") << line.repeated(3) << QByteArray(64 * 1024, 'B');
}

void TrafficLogTest::tornLongLine()
{
    QFETCH(QByteArray, whole);
    QFETCH(QByteArray, torn);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("traffic.log");
    WriteFile(path, whole + torn);
    devlink::TrafficLogFile file(dir.path());
    QVERIFY(file.open());
    QVERIFY(file.append(QStringLiteral("next")));
    // One comparison for all rows: the whole lines are untouched, the torn part is gone to its
    // last byte, and the new line follows without a gap.
    QCOMPARE(ReadFile(path), whole + "next\r\n");
}

// Guiless: the test gets a core application only and runs without a display. The moc file is
// included after it because the test class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TrafficLogTest)
#include "test_traffic_log.moc"
