// The program's real link, block writer and reply reader against virtual
// devices in the same process, on a fake clock: what each device took, what
// it answered and when, and the port faults a sender meets.

#include "support/fakes.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/hex_text.h"
#include "platform/gbk_codec.h"
#include "sim/in_process_port.h"

#include <QtTest>

using sim::DeviceConfig;
using sim::LineEvent;

namespace {

// The baud code has to match the line's speed or the device hears nothing. The tests here use 7
// for 115200, 3 for 9600 and 0 for 1200.
DeviceConfig device(quint8 address, sim::Faults faults = {}, int baudCode = 7)
{
    DeviceConfig c;
    c.address = address;
    c.faults = faults;
    c.baudCode = baudCode;
    return c;
}

devlink::Destination to(quint8 address)
{
    devlink::Destination d;
    d.address = address;
    return d;
}

QByteArray hex(const char *text)
{
    return devlink::fromHexText(QString::fromLatin1(text).remove(QLatin1Char(' ')));
}

// A line of virtual devices and the program's link on COM1.
struct Line {
    // Devices keep the order of the list, so bus.device(i) is the i-th entry whatever its address.
    explicit Line(const QList<DeviceConfig> &devices)
    {
        for (const DeviceConfig &c : devices)
            bus.add(c);
        link.setPortNumber(1);
    }
    // The order of these members matters: ports refers to bus and clock, and link to ports and
    // clock. They are built from the top down and destroyed from the bottom up, so the link goes
    // first. The single clock sets the time for both the sender's waits and the devices.
    testing::FakeClock clock;
    sim::DeviceBus bus;
    sim::InProcessPortFactory ports{bus, clock};
    // The function turns a COM number into the port name, 1 into "sim:COM1", the name that also
    // turns up in fault texts and in ports.created.
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("sim:COM%1").arg(com); }};
    // Kept by the factory and not by a port, so it runs on when the link closes one port and makes
    // another.
    const sim::LineRecord &record() const { return ports.record(); }
};

// "新闻" as device character codes.
const QByteArray kNewsCodes = hex("D0C2 CEC5");

// A scrolling caption in the three writes the sender makes.
void sendScrollCaption(devlink::DeviceLink &link, quint8 address, const QByteArray &codes)
{
    // A failed QCOMPARE returns from this helper only; the calling test is marked as failed but
    // runs on.
    QCOMPARE(devlink::WriteBlocks(link, devlink::ScrollTextHeader(to(address), devlink::kScrollRefresh)), 0);
    QCOMPARE(devlink::WriteBlocks(link, devlink::ScrollTextSizeBlock(0, quint16(codes.size()))), 0);
    QCOMPARE(devlink::WriteBlocks(link, codes), 0);
}

} // namespace

class InProcessPortTest : public QObject {
    Q_OBJECT
private slots:
    void scanProbes();
    void captionInformationInTwoParts();
    void lineSpeed_data();
    void lineSpeed();
    void lateReply_data();
    void lateReply();
    void devicesOutliveThePort();
    void portVanishesMidFrame();
    void openFault();
    void pacedLineTakesTheBytesAtItsRate();
};

void InProcessPortTest::scanProbes()
{
    sim::Faults silent;
    silent.silent = true;
    sim::Faults wrong;
    wrong.wrongValue = true;
    Line line({device(3), device(4, silent), device(5, wrong)});

    // As the scan probes: one write, a one-byte reply within 301 ms, a pause.
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QStringList replies;
    // A silent device costs the full 301 ms of the fake clock, after which the read gives "Err";
    // no real time is spent waiting.
    for (quint8 q : {3, 4, 5}) {
        QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScanProbeCommand(q)), 0);
        replies << testing::ReplyText(devlink::ReadReply(line.link, 1, 301));
        line.clock.pause(51);
    }
    QCOMPARE(line.link.ClosePort(), 0);

    // The silent device is missing; the wrong one answers 6 for 5.
    QCOMPARE(replies, (QStringList{"03", "Err", "06"}));

    // Three frames but two replies: the silent device hears its probe like the others and just
    // does not answer.
    const QList<LineEvent> frames = line.record().frames();
    QCOMPARE(frames.size(), 3);
    const quint8 probed[] = {3, 4, 5};
    for (int i = 0; i < 3; ++i) {
        const quint8 q = probed[i];
        // The address is the third byte, so the probe for 3 reads 5A 5B 03 16 01 02.
        QCOMPARE(frames[i].frame->bytes, hex("5A5B") + char(q) + hex("16 01 02"));
        QCOMPARE(frames[i].addressed, QList<quint8>{q});
        QCOMPARE(frames[i].baud, 115200);
        QCOMPARE(line.record().framesTakenBy(q), QList<QByteArray>{devlink::ScanProbeCommand(q)});
        QCOMPARE(line.bus.device(i).state().framesHeard, 1u);
    }
    // The wrong value sits in the reply's bytes, while from still names the device that sent it,
    // 5.
    QCOMPARE(line.record().replies.size(), 2);
    QCOMPARE(line.record().replies[0].reply.from, quint8(3));
    QCOMPARE(line.record().replies[0].reply.bytes, hex("03"));
    QCOMPARE(line.record().replies[1].reply.from, quint8(5));
    QCOMPARE(line.record().replies[1].reply.bytes, hex("06"));
    QVERIFY(line.record().ofKind(LineEvent::Skip).isEmpty());
}

void InProcessPortTest::captionInformationInTwoParts()
{
    Line line({device(7), device(8)});
    QCOMPARE(line.link.OpenPortIfClosed(), 0);

    devlink::ScrollParameters params;
    params.repetitionsIndex = 4;       // five passes
    params.verticalPosition = 470;
    params.brightness = 1;
    params.barEffect = 2;
    params.barAbove = 8;
    params.barBelow = 10;
    params.speed = 9;
    params.horizontalOffset = 3;
    params.pauseSeconds = 20;
    // Header and parameters go out as one write, the caption after them as three; the device still
    // takes one frame for each.
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScrollParametersHeader(to(7))
                                                 + devlink::ScrollParametersBlock(params)), 0);
    sendScrollCaption(line.link, 7, kNewsCodes);

    // Header, then the body 100 ms later, each read for its own length.
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ReadCaptionInfoCommand(7)), 0);
    const QString header = testing::ReplyText(devlink::ReadReply(line.link, 3, 500));
    // The body depends on the moment it was asked for, so the time of the readback command is kept
    // for working out the expected bytes below. Replies are not in frames(), so the last entry is
    // that command.
    const qint64 askedAt = line.record().frames().last().timeMs;
    // Four bytes of text, as the header has just announced, and 39 fixed bytes after them. With
    // another caption length the 4 would have to change too.
    const QString body = testing::ReplyText(devlink::ReadReply(line.link, 4 + 39, 500));
    QCOMPARE(line.link.ClosePort(), 0);

    const sim::DeviceEngine &seven = line.bus.device(0);
    // Comparing with the engine's own output shows that the transport changed nothing, but a
    // mistake in the engine would pass. The checks by value below catch that.
    QCOMPARE(header, devlink::toHexText(seven.captionInfoHeader()));
    QCOMPARE(body, devlink::toHexText(seven.captionInfoBody(askedAt)));

    // What the readback decodes, by value.
    QCOMPARE(header, QStringLiteral("000400"));   // 4 bytes of text, large font
    const QByteArray b = devlink::fromHexText(body);
    QCOMPARE(b.size(), 43);
    // From here the indexes count within the 39 fixed bytes, after the four bytes of text.
    const QByteArray p = b.mid(4);
    QCOMPARE(b.left(4), kNewsCodes);
    // Index 4 stands for five passes and is sent as 4 + 2 = 6.
    QCOMPARE(quint8(p.at(0)), quint8(6));                 // five passes, counted from 2
    QCOMPARE(p.mid(1, 2), hex("01D6"));                   // line 470
    QCOMPARE(quint8(p.at(8)), quint8(9));                 // speed
    QCOMPARE(quint8(p.at(9)), quint8(12));                // offset 3, in steps of 4
    QCOMPARE(p.mid(13, 2), hex("0014"));                  // 20 s between passes
    QCOMPARE(quint8(p.at(15)), quint8(7));                // address
    QCOMPARE(quint8(p.at(17)), quint8(120));              // version
    QCOMPARE(quint8(p.at(34)), quint8(0x86));             // nothing static held

    // The 0x84 frame went to device 7 alone; device 8 took nothing.
    QCOMPARE(line.record().framesTakenBy(7).size(), 3);
    QCOMPARE(line.record().framesTakenBy(7).last(), hex("5A5B 07 84 FE"));
    QVERIFY(line.record().framesTakenBy(8).isEmpty());
    // Both parts are stamped with the time they were sent, so the gap between them is the device's
    // delay and not the time the reader took.
    const auto &sent = line.record().replies;
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].atMs - sent[0].atMs, qint64(sim::DeviceEngine::kSecondPartDelayMs));
}

void InProcessPortTest::lineSpeed_data()
{
    // The reply is "05" only where the device's code and the line's speed agree; both mismatches
    // are tried, the device slower and the device faster than the line.
    QTest::addColumn<int>("deviceBaudCode");
    QTest::addColumn<int>("lineBaud");
    QTest::addColumn<QString>("reply");
    QTest::newRow("both at 115200") << 7 << 115200 << "05";
    QTest::newRow("device at 9600, line at 115200") << 3 << 115200 << "Err";
    QTest::newRow("device at 115200, line at 9600") << 7 << 9600 << "Err";
    QTest::newRow("both at 9600") << 3 << 9600 << "05";
}

void InProcessPortTest::lineSpeed()
{
    QFETCH(int, deviceBaudCode);
    QFETCH(int, lineBaud);
    QFETCH(QString, reply);
    Line line({device(5, {}, deviceBaudCode)});
    // Set before the port is opened, so that the probe already goes out at this speed.
    line.link.setBaudRate(lineBaud);
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(testing::ReplyText(devlink::ReadReply(line.link, 1, 301)), reply);
    line.link.ClosePort();

    // The line notes a write's speed whether or not a device could follow it.
    QCOMPARE(line.record().writeBauds, QList<int>{lineBaud});
    const bool heard = reply != QLatin1String("Err");
    QCOMPARE(line.record().frames().size(), heard ? 1 : 0);
    QCOMPARE(line.bus.device(0).state().framesHeard, heard ? 1u : 0u);
    // Bytes at the wrong speed are kept as a Deaf event with the line's own baud rate. They form
    // no frame and do not raise framesHeard.
    const QList<LineEvent> deaf = line.record().ofKind(LineEvent::Deaf);
    QCOMPARE(deaf.size(), heard ? 0 : 1);
    if (!heard) {
        QCOMPARE(deaf[0].skipped.bytes, devlink::ScanProbeCommand(5));
        QCOMPARE(deaf[0].baud, lineBaud);
    }
}

void InProcessPortTest::lateReply_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<QString>("reply");
    // The reader's limit is 301 ms, so 250 is late but in time, and 400 comes after it has given
    // up.
    QTest::newRow("on time") << 0 << "05";
    QTest::newRow("late within the limit") << 250 << "05";
    QTest::newRow("later than the limit") << 400 << "Err";
}

void InProcessPortTest::lateReply()
{
    QFETCH(int, lateMs);
    QFETCH(QString, reply);
    sim::Faults late;
    late.lateMs = lateMs;
    Line line({device(5, late)});
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(testing::ReplyText(devlink::ReadReply(line.link, 1, 301)), reply);
    // Too late a reply still comes, after the reader has given up.
    QCOMPARE(line.link.bytesAvailable(), qint64(0));
    // 301 ms of waiting and 200 more lead past the 400 ms of the last row, so its one byte now
    // lies in the port. In the other rows the reply has already been read and nothing more may
    // come.
    line.clock.pause(200);
    QCOMPARE(line.link.bytesAvailable(), qint64(reply == QLatin1String("Err") ? 1 : 0));
    QCOMPARE(line.record().replies.size(), 1);
    // Without the fault the reply carries the same time as the frame, so the whole difference is
    // lateMs.
    QCOMPARE(line.record().replies[0].atMs - line.record().frames()[0].timeMs, qint64(lateMs));
}

void InProcessPortTest::devicesOutliveThePort()
{
    Line line({device(7)});
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    sendScrollCaption(line.link, 7, kNewsCodes);
    QCOMPARE(line.link.ClosePort(), 0);

    // Another COM entry: the link makes a new port on the same line.
    line.link.setPortNumber(2);
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ReadCaptionInfoCommand(7)), 0);
    // The header 000400 again tells of four bytes of text: the caption sent through COM1 is still
    // in the device.
    QCOMPARE(testing::ReplyText(devlink::ReadReply(line.link, 3, 500)), QStringLiteral("000400"));
    // A failed read turns into an empty array, so the next comparison fails in the ordinary way.
    const QByteArray body = devlink::ReadReply(line.link, 4 + 39, 500).value_or(QByteArray());
    QCOMPARE(body.left(4), kNewsCodes);
    QCOMPARE(line.link.ClosePort(), 0);

    QCOMPARE(line.ports.created, (QStringList{"sim:COM1", "sim:COM2"}));
    // Opens and closes are counted for each port; last is the one for COM2, hence 1 and not 2.
    QCOMPARE(line.ports.last->opens(), 1);
    QCOMPARE(line.ports.last->closes(), 1);
    // One record covers both ports: the caption sent through the first and the readback sent
    // through the second.
    QCOMPARE(line.record().frames().size(), 2);
}

void InProcessPortTest::portVanishesMidFrame()
{
    Line line({device(7)});
    // Has to be set before the open below, since the hook acts on the port that the link then
    // gets.
    line.ports.setup = [](sim::InProcessPort &port) { port.vanishAfterWrites(1); };
    // 100 bytes of text: the first 64-byte block goes out, then the port is gone.
    const QByteArray codes = kNewsCodes.repeated(25);
    // The whole frame goes into one WriteBlocks call here, 6 + 3 + 100 = 109 bytes, which it cuts
    // into 64 and 45. The second block is the one that fails.
    const QByteArray frame = devlink::ScrollTextHeader(to(7), devlink::kScrollRefresh)
                           + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes;
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(line.link, frame), int(platform::FaultDisconnected));
    // Reading from the lost port ends like a timeout, with "Err".
    QCOMPARE(testing::ReplyText(devlink::ReadReply(line.link, 1, 301)), QStringLiteral("Err"));
    // Closing reports the lost connection too, so a caller must not take a nonzero result here for
    // a new fault.
    QCOMPARE(line.link.ClosePort(), int(platform::FaultDisconnected));
    QCOMPARE(line.link.faultText(platform::FaultDisconnected),
             QStringLiteral("串口COM1（sim:COM1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。"));
    QCOMPARE(line.record().writes, QList<QByteArray>{frame.left(64)});

    // The device drops the half frame after a second of silence and answers
    // again once the port is back.
    line.clock.pause(1001);
    // The pause before this goes just beyond the second of silence. Without it the probe's bytes
    // would be taken for text of the half frame.
    QCOMPARE(line.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScanProbeCommand(7)), 0);
    QCOMPARE(testing::ReplyText(devlink::ReadReply(line.link, 1, 301)), QStringLiteral("07"));
    QCOMPARE(line.link.ClosePort(), 0);

    const QList<LineEvent> skips = line.record().ofKind(LineEvent::Skip);
    QCOMPARE(skips.size(), 1);
    // What is dropped is the frame's start with 55 of its 100 text bytes, in one event.
    QCOMPARE(skips[0].skipped.bytes, frame.left(64));
    QCOMPARE(skips[0].skipped.reason, QStringLiteral("frame cut short by silence"));
    QCOMPARE(line.record().framesTakenBy(7), QList<QByteArray>{devlink::ScanProbeCommand(7)});
    // A caption is taken over only when its frame is complete, so the half one has left no trace.
    QVERIFY(line.bus.device(0).state().caption.isEmpty());
}

void InProcessPortTest::openFault()
{
    Line line({device(7)});
    line.ports.setup = [](sim::InProcessPort &port) { port.setOpenFault(platform::FaultPortInUse); };
    QCOMPARE(line.link.OpenPortIfClosed(), int(platform::FaultPortInUse));
    QCOMPARE(line.link.faultText(platform::FaultPortInUse), QStringLiteral("串口COM1已被其它程序占用"));
    // The attempt counts as an open although it failed.
    QCOMPARE(line.ports.last->opens(), 1);
    QVERIFY(!line.link.isOpen());
    // A write after the failed open gives a fault of its own, FaultPortNotOpen, and not the
    // FaultPortInUse of the open.
    QCOMPARE(devlink::WriteBlocks(line.link, devlink::ScanProbeCommand(7)), int(platform::FaultPortNotOpen));
    QVERIFY(line.record().writes.isEmpty());
    QCOMPARE(line.bus.device(0).state().framesHeard, 0u);
}

void InProcessPortTest::pacedLineTakesTheBytesAtItsRate()
{
    Line line({device(7, {}, 0)});
    line.link.setBaudRate(1200);
    line.ports.setup = [](sim::InProcessPort &port) { port.setPaced(true); };
    const QByteArray codes = kNewsCodes.repeated(25);
    const QByteArray frame = devlink::ScrollTextHeader(to(7), devlink::kScrollRefresh)
                           + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes;
    // At ten bits a byte, 109 bytes are 1090 bits, and 1090 / 1200 s is 908.3 ms.
    QCOMPARE(frame.size(), 109);   // 908.3 ms at 1200 baud
    QCOMPARE(line.link.OpenPortIfClosed(0), 0);
    sim::InProcessPort &port = *line.ports.last;
    const qint64 start = line.clock.nowMs();
    // A write only queues its bytes; the clock stands still, so all 109 are waiting after the
    // second one.
    QCOMPARE(line.link.write(frame.left(60)), 0);
    QCOMPARE(line.link.write(frame.mid(60)), 0);
    QCOMPARE(port.bytesToWrite(), 109);
    line.clock.advance(500);   // 60 bytes have crossed
    QCOMPARE(port.bytesToWrite(), 49);
    QVERIFY(line.record().frames().isEmpty());
    // At 908 ms 108.96 bytes have crossed. A byte counts only when whole, so one is left, and the
    // frame is there at 909 ms.
    line.clock.advance(408);
    QCOMPARE(port.bytesToWrite(), 1);
    line.clock.advance(1);
    QCOMPARE(port.bytesToWrite(), 0);
    QCOMPARE(line.record().frames().size(), 1);
    QCOMPARE(line.record().frames()[0].timeMs - start, 909);
    QCOMPARE(line.record().framesTakenBy(7), QList<QByteArray>{frame});

    // A port pulled on the way: what had not crossed is lost.
    QCOMPARE(line.link.write(frame), 0);
    // 300 ms carry 36 bytes across, so the device is left with the beginning of a frame.
    line.clock.advance(300);
    port.vanish();
    QCOMPARE(port.bytesToWrite(), 0);
    QCOMPARE(line.link.WaitOutputDrained(), int(platform::FaultDisconnected));
    // The long wait shows that nothing more arrives from the lost port. It also exceeds the second
    // of silence after which the device gives up its half frame, so that the probe below is read
    // as a new one.
    line.clock.advance(2000);
    QCOMPARE(line.ports.last->bytesToWrite(), 0);
    QCOMPARE(line.record().frames().size(), 1);
    QCOMPARE(line.link.ClosePort(), int(platform::FaultDisconnected));

    // Closed with bytes queued, the driver still sends them.
    QCOMPARE(line.link.OpenPortIfClosed(0), 0);
    const qint64 again = line.clock.nowMs();
    QCOMPARE(line.link.write(devlink::ScanProbeCommand(7)), 0);
    // Closes the port itself and not through the link, with the six bytes of the probe still
    // queued.
    line.ports.last->close();
    const auto frames = line.record().frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.last().frame->bytes, devlink::ScanProbeCommand(7));
    // The frame is stamped one wire time after the write: 6 bytes of ten bits at 1200 baud are 50
    // ms.
    QCOMPARE(frames.last().timeMs - again, devlink::WireTimeMs(devlink::ScanProbeCommand(7).size(), 1200));
}

QTEST_GUILESS_MAIN(InProcessPortTest)
#include "test_in_process_port.moc"
