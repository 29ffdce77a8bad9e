/*
 * Runs caption sends against a fake link rig and compares the writes, pauses, prompts and dialogs
 * it records. A request first passes the refusal checks, then goes out as a command with its text;
 * after a good close, a time above zero opens the port again to write the timed close.
 * CaptionMemory receives the text and a sent flag on the way, and the tests pin down which
 * failures leave that flag unset. The order of events is compared too, so moving a prompt or a
 * pause breaks a test.
 */
#include "captions/caption_send.h"
#include "captions/timed_close.h"
#include "link/device_text_encoding.h"
#include "link/hex_text.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace captions;
using namespace testing;

namespace {
const QString kWelcome = QStringLiteral("欢迎");   // BB B6 D3 AD

devlink::DestinationChoice fixed(const devlink::Destination &d)
{
    return ChoiceFor(d);
}
devlink::DestinationChoice broadcast()
{
    // 255 goes out as the FF after 5A5B, and the empty list as a queue length of 00.
    return ChoiceFor(devlink::Destination{255, {}});
}
// The real rule with no ticked entry: shows the queue message.
devlink::DestinationChoice emptyQueue(LinkRig &)
{
    return EmptyQueueChoice();
}
CaptionSendResult sendTo(operation::OperationContext &ctx, CaptionSendRequest r,
                         const devlink::DestinationChoice &choice, CaptionMemory &memory)
{
    // r is a copy, so the caller's request keeps its own destination.
    r.destination = choice;
    return SendCaption(ctx, r, memory);
}

// The seconds stay text because SendCaption itself judges an empty or negative entry. Fields not
// set here keep their defaults, which appear in the static headers below as spacing 05, offset 03,
// position 0096 (150) and background 06.
CaptionSendRequest request(int mode, const QString &text, const QString &seconds = "0")
{
    CaptionSendRequest r;
    r.mode = mode;
    r.text = text;
    r.autoCloseText = seconds;
    return r;
}

QStringList hexWrites(LinkRig &rig)
{
    QStringList out;
    // The prefix "write " is six characters long, so mid(6) leaves just the hex digits.
    for (const QString &e : rig.trace.matching("write "))
        out << e.mid(6);
    return out;
}

// The events of one completed send after the last write: prompt, close.
const QStringList kDoneAndClose{"flash 操作完成 2000", "pause 2000", "pause 100", "close", "pause 5"};
} // namespace

class CaptionSendTest : public QObject {
    Q_OBJECT
private slots:
    void commandByModeAndButton_data();
    void commandByModeAndButton();
    void scrollTextSequence();
    void scrollTextToQueue();
    void bootScrollFromCaptionPanel();
    void bootScrollToQueueWritesQueueApart();
    void staticTextSequenceWithTimedClose();
    void staticTextOptionBytes_data();
    void staticTextOptionBytes();
    void scrollTimedCloseSaysScrolling();
    void noTimedCloseForZeroSeconds();
    void emptySecondsBoxBecomesZero();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void scrollTooLong();
    void emptyQueueInScrollModeReportedOnce();
    void emptyQueueInStaticModeForgetsText();
    void bootCaptionTooLongHasNoTimedClose();
    void staticCaptionTooLargeForBuffer();
    void staticScanLineWarningStillSends();
    void portFaultAbandonsSend();
    void faultFoundAtCloseIsNoSuccess();
    void countdown();
};

void CaptionSendTest::commandByModeAndButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<QString>("header");   // the first write
    // After 5A5B and the destination FF come command 22, the queue length 00, and 00 for refresh
    // or 01 for append.
    QTest::newRow("scroll large refresh") << 0 << 0 << false << "5A5BFF220000";
    // Storing as boot text uses command 80. Its 0008 is the payload length: the four bytes FE 00
    // 00 04 and the four text bytes. The byte before it is the font, 01 for small in the next row.
    QTest::newRow("scroll large store as boot") << 0 << 0 << true << "5A5BFF8000000008 0001";
    QTest::newRow("scroll small store as boot") << 1 << 0 << true << "5A5BFF8000010008 0001";
    // The boot option counts for button 0 only: an append still goes out as command 22.
    QTest::newRow("append ignores the boot option") << 0 << 1 << true << "5A5BFF220001";
    QTest::newRow("scroll small append") << 1 << 1 << false << "5A5BFF220001";
    // After 23 00 come font 00, spacing 05, offset 03, position 0096, background 06, text length
    // 0004, boot flag 00 and seconds 0000. Static text keeps command 23 for boot and sets the flag
    // to 01 instead.
    QTest::newRow("static large") << 2 << 0 << false << "5A5BFF23 00 00 05 03 0096 06 0004 00 0000";
    QTest::newRow("static large as boot") << 2 << 0 << true << "5A5BFF23 00 00 05 03 0096 06 0004 01 0000";
    QTest::newRow("static small") << 3 << 0 << false << "5A5BFF23 00 01 05 03 0096 06 0004 00 0000";
}

void CaptionSendTest::commandByModeAndButton()
{
    QFETCH(int, mode);
    QFETCH(int, button);
    QFETCH(bool, boot);
    QFETCH(QString, header);
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(mode, kWelcome);
    r.button = button;
    r.boot = boot;
    const auto result = sendTo(rig.ctx, r, broadcast(), memory);
    QVERIFY(result.sent);
    // The blanks only group the bytes for reading. header is this row's local copy, so removing
    // them leaves the data table alone.
    QCOMPARE(hexWrites(rig).first(), header.remove(' '));
    QCOMPARE(memory.text(mode), kWelcome);
    QVERIFY(memory.sent(mode));
}

void CaptionSendTest::scrollTextSequence()
{
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(ScrollSmall, kWelcome);
    r.button = 1;
    sendTo(rig.ctx, r, broadcast(), memory);
    // The prompt is up before the port opens. A pause of 2 stands on both sides of each write, and
    // a pause of 20 follows the header and the length part. The second write is font 01 and the
    // text length 0004.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "baud 115200", "open /dev/fake1", "pause 5",
                          "pause 2", "write 5A5BFF220001", "pause 2", "pause 20",
                          "pause 2", "write 010004", "pause 2", "pause 20",
                          "pause 2", "write BBB6D3AD", "pause 2"}) + kDoneAndClose);
    QCOMPARE(rig.port().writes.size(), 3);
}

void CaptionSendTest::scrollTextToQueue()
{
    LinkRig rig;
    // The queue length 03 stands before the refresh byte and the three queue bytes end the header.
    // "A" becomes the full-width A3 C1, hence the length 00 02.
    QVERIFY(GDFS_ZK(rig.ctx, devlink::Destination{255, hex("03 0A C8")}, devlink::EncodeDeviceText(QStringLiteral("A")),
                    devlink::kScrollRefresh, 0));
    QCOMPARE(rig.port().writes,
             (QList<QByteArray>{hex("5A 5B FF 22 03 00 03 0A C8"), hex("00 00 02"), hex("A3 C1")}));
}

void CaptionSendTest::bootScrollFromCaptionPanel()
{
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(ScrollLarge, kWelcome);
    r.boot = true;
    sendTo(rig.ctx, r, fixed({7, {}}), memory);
    // The boot path needs two writes, since the length part 00 0004 travels inside the FE payload,
    // and there is no pause of 20 between them.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "baud 115200", "open /dev/fake1", "pause 5",
                          "pause 2", "write 5A5B0780000000080001", "pause 2",
                          "pause 2", "write FE000004BBB6D3AD", "pause 2"}) + kDoneAndClose);
}

void CaptionSendTest::bootScrollToQueueWritesQueueApart()
{
    LinkRig rig;
    // Here the queue bytes get a write of their own between header and payload. The header
    // announces them with 02, while its length 00 06 covers the payload only.
    const auto sentTo =
        SendBootScrollText(rig.ctx, devlink::EncodeDeviceText(QStringLiteral("A")), 1, fixed({255, hex("01 16")}));
    QVERIFY(sentTo);
    QCOMPARE(rig.port().writes, (QList<QByteArray>{hex("5A 5B FF 80 00 01 00 06 02 01"), hex("01 16"),
                                                   hex("FE 00 00 02 A3 C1")}));
}

// The timed close is a second session: the port is closed, opened anew, and command 24 carries the
// seconds 0005 and a last byte of 00 for static text.
void CaptionSendTest::staticTextSequenceWithTimedClose()
{
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(StaticLarge, QStringLiteral("欢迎\r\n欢迎"), "5");
    r.options.lineSpacing = 2;
    r.options.horizontalOffset = 9;
    r.options.verticalPosition = "590";
    r.options.brightness = 2;
    r.options.background = 6;
    const auto result = sendTo(rig.ctx, r, broadcast(), memory);
    // Static text opens the port before it shows the prompt, the reverse of scrolling text. In the
    // header 024E is 590, and 46 is brightness 2 x 20h plus background 6. The length 0009 is 4 + 1
    // + 4, because the line break goes out as the single byte FF.
    QCOMPARE(rig.trace.events,
             QStringList({"baud 115200", "open /dev/fake1", "pause 5", "show 正在发送 …",
                          "pause 2", "write 5A5BFF230000020902" "4E" "460009000005", "pause 2",
                          "pause 5",
                          "pause 2", "write BBB6D3ADFFBBB6D3AD", "pause 2"})
                 + kDoneAndClose
                 + QStringList({"pause 100", "pause 20", "baud 115200", "open /dev/fake1", "pause 5",
                                "pause 2", "write 5A5BFF2400000500", "pause 2",
                                "pause 100", "pause 100", "close", "pause 5"}));
    QVERIFY(result.sent);
    QCOMPARE(result.countdownSeconds, std::optional<int>(5));
}

void CaptionSendTest::staticTextOptionBytes_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("background");
    QTest::addColumn<QString>("header");
    QTest::newRow("no timed close") << "0" << "150" << 0 << 6 << "5A5BFF23000005030096060002000000";
    // 60000 is EA60, which still fits the two-byte seconds field.
    QTest::newRow("60000 seconds") << "60000" << "150" << 0 << 6 << "5A5BFF2300000503009606000200EA60";
    // Brightness and background share one byte: 2 x 32 + 6 = 70, which is 46 in hex.
    QTest::newRow("590 scan lines, darker, transparent")
        << "0" << "590" << 2 << 6 << "5A5BFF2300000503024E460002000000";
    // 3 x 32 + 0 = 96, which is 60 in hex.
    QTest::newRow("0 scan lines, darkest, grey A") << "0" << "0" << 3 << 0 << "5A5BFF23000005030000600002000000";
}

void CaptionSendTest::staticTextOptionBytes()
{
    QFETCH(QString, seconds);
    QFETCH(QString, vertical);
    QFETCH(int, brightness);
    QFETCH(int, background);
    QFETCH(QString, header);
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(StaticLarge, QStringLiteral("A"), seconds);
    r.options.verticalPosition = vertical;
    r.options.brightness = brightness;
    r.options.background = background;
    sendTo(rig.ctx, r, broadcast(), memory);
    QCOMPARE(devlink::toHexText(rig.port().writes.first()), header);
}

void CaptionSendTest::scrollTimedCloseSaysScrolling()
{
    LinkRig rig;
    CaptionMemory memory;
    const auto result =
        sendTo(rig.ctx, request(ScrollLarge, kWelcome, "5"), fixed({37, {}}), memory);
    // Destination 37 is 25 in hex and must appear in both commands. The last byte 01 marks a
    // scrolling caption.
    QCOMPARE(hexWrites(rig), (QStringList{"5A5B25220000", "000004", "BBB6D3AD", "5A5B252400000501"}));
    QCOMPARE(result.countdownSeconds, std::optional<int>(5));
    // One opening for the caption and one for the timed close, each with its own close.
    QCOMPARE(rig.port().opens, 2);
    QCOMPARE(rig.port().closes, 2);
}

void CaptionSendTest::noTimedCloseForZeroSeconds()
{
    LinkRig rig;
    CaptionMemory memory;
    const auto result = sendTo(rig.ctx, request(ScrollLarge, kWelcome, "0"), broadcast(), memory);
    QVERIFY(result.sent);
    // Zero means no timed close at all, so the three writes below are the header, the length and
    // the text.
    QVERIFY(!result.countdownSeconds);
    QCOMPARE(rig.port().writes.size(), 3);
    QCOMPARE(rig.port().opens, 1);
}

void CaptionSendTest::emptySecondsBoxBecomesZero()
{
    LinkRig rig;
    CaptionMemory memory;
    const auto result = sendTo(rig.ctx, request(ScrollLarge, kWelcome, ""), broadcast(), memory);
    // The result hands the corrected text back so that the panel can put it into the box.
    QCOMPARE(result.autoCloseText, QStringLiteral("0"));
    QVERIFY(!result.countdownSeconds);
}

void CaptionSendTest::refusedBeforeSending_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<QString>("message");
    const QString empty = QStringLiteral("输入信息不能为空");
    // The text and the times of this row are acceptable, so the message can come only from the
    // closed port.
    QTest::newRow("port list on 关闭") << 0 << "A" << "0" << "150" << true << "串口关闭，先选择串口";
    QTest::newRow("empty editor") << 0 << "" << "0" << "150" << false << empty;
    // Just a single blank counts as empty; scrollTooLong shows that two blanks are sent.
    QTest::newRow("one blank") << 0 << " " << "0" << "150" << false << empty;
    QTest::newRow("one ideographic blank") << 2 << "\u3000" << "0" << "150" << false << empty;
    QTest::newRow("one line break") << 1 << "\r\n" << "0" << "150" << false << empty;
    QTest::newRow("negative seconds") << 0 << "A" << "-5" << "150" << false << "定时时间不能为负数";
    QTest::newRow("negative seconds, static") << 3 << "A" << "-1" << "150" << false << "定时时间不能为负数";
    // The position rows use a static mode, as the scrolling headers carry no position.
    QTest::newRow("empty vertical position") << 2 << "A" << "0" << "" << false << "垂直位置的参数不能为空";
    QTest::newRow("negative vertical position") << 2 << "A" << "0" << "-20" << false << "垂直位置不能为负数";
}

void CaptionSendTest::refusedBeforeSending()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, seconds);
    QFETCH(QString, vertical);
    QFETCH(bool, portClosed);
    QFETCH(QString, message);
    LinkRig rig;
    CaptionMemory memory;
    CaptionSendRequest r = request(mode, text, seconds);
    r.options.verticalPosition = vertical;
    r.portListClosed = portClosed;
    const auto result = sendTo(rig.ctx, r, broadcast(), memory);
    // One event in all: a refusal comes before the prompt, the baud rate and the opening of the
    // port.
    QCOMPARE(rig.trace.events, QStringList{"message 错误|" + message});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QVERIFY(!result.sent);
    QVERIFY(!memory.sent(mode));
}

void CaptionSendTest::scrollTooLong()
{
    LinkRig rig;
    CaptionMemory memory;
    // One character above the limit. The message comes after the prompt is hidden, and the port is
    // not opened.
    sendTo(rig.ctx, request(ScrollLarge, QString(2001, QChar(0x4E2D))), broadcast(), memory);
    QCOMPARE(rig.trace.events, (QStringList{"hide", "message 错误|超出范围，最多能发送2000个字符"}));
    QVERIFY(!memory.sent(ScrollLarge));
    // Two blanks are a caption like any other.
    QVERIFY(sendTo(rig.ctx, request(ScrollLarge, "  "), broadcast(), memory).sent);
    // Each blank goes out as the double-byte A1A1. The same rig is used again, so this also shows
    // that a refusal does not block the next send.
    QCOMPARE(devlink::toHexText(rig.port().writes.last()), QStringLiteral("A1A1A1A1"));
}

void CaptionSendTest::emptyQueueInScrollModeReportedOnce()
{
    LinkRig rig;
    CaptionMemory memory;
    // The 5 seconds are there so that a timed close started by mistake would show up in
    // countdownSeconds.
    const auto result = sendTo(rig.ctx, request(ScrollSmall, kWelcome, "5"), emptyQueue(rig), memory);
    QCOMPARE(rig.dialogs.texts(), QStringList{devlink::kQueueEmptyText});
    QCOMPARE(rig.dialogs.messages.first().title, QString());
    // No port has even been created, so the queue is looked at before the link is touched.
    QVERIFY(rig.ports.created.isEmpty());
    QVERIFY(!rig.prompts.visible);
    QVERIFY(!result.countdownSeconds);
    // The operator tried to send it: remembered for the shutdown.
    QCOMPARE(memory.text(ScrollSmall), kWelcome);
    QVERIFY(memory.sent(ScrollSmall));
}

void CaptionSendTest::emptyQueueInStaticModeForgetsText()
{
    LinkRig rig;
    CaptionMemory memory;
    sendTo(rig.ctx, request(StaticSmall, kWelcome, "5"), emptyQueue(rig), memory);
    QCOMPARE(rig.dialogs.texts(), QStringList{devlink::kQueueEmptyText});
    QVERIFY(rig.ports.created.isEmpty());
    // The same empty queue leaves the flag unset here, while a scrolling caption gets it set.
    QVERIFY(!memory.sent(StaticSmall));
}

void CaptionSendTest::bootCaptionTooLongHasNoTimedClose()
{
    LinkRig rig;
    CaptionMemory memory;
    // 1999 characters, a lone line feed and a letter: 8002 hex digits, which
    // is 2000 units (a scrolling caption may go) but too long to store.
    CaptionSendRequest r = request(ScrollLarge, QString(1999, QChar(0x4E2D)) + "\nA", "5");
    r.boot = true;
    const auto result = sendTo(rig.ctx, r, broadcast(), memory);
    // 1999 x 2 + 1 + 2 = 4001 bytes. Halving drops the odd byte and gives 2000 units, so the
    // scrolling limit lets the text through and the boot limit stops it, before the port is
    // opened.
    QCOMPARE(rig.trace.events,
             (QStringList{"show 正在发送 …", "hide", "message 错误|输入的信息太长了"}));
    QVERIFY(!result.countdownSeconds);
    // The flag is set although nothing was written, unlike scrollTooLong, where the refusal leaves
    // it unset.
    QVERIFY(memory.sent(ScrollLarge));
}

void CaptionSendTest::staticCaptionTooLargeForBuffer()
{
    LinkRig rig;
    CaptionMemory memory;
    const QString line(16, QChar(0x5B57));
    const QString six = QStringList(6, line).join("\r\n");
    CaptionSendRequest r = request(StaticLarge, six, "5");
    r.options.lineSpacing = 0;
    sendTo(rig.ctx, r, broadcast(), memory);
    // The layout is checked with the port already open, so a refusal still has to close it. Six
    // full lines need 16 x 6 x 288 = 27648 dot bytes.
    QCOMPARE(rig.trace.events,
             QStringList({"baud 115200", "open /dev/fake1", "pause 5", "message |" + QStringLiteral(
                              "输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距"),
                          "hide", "pause 100", "close", "pause 5"}));
    QVERIFY(rig.port().writes.isEmpty());
    QVERIFY(!memory.sent(StaticLarge));
    // The text is not remembered either, so neither half of the memory changes.
    QCOMPARE(memory.text(StaticLarge), QString());
}

void CaptionSendTest::staticScanLineWarningStillSends()
{
    LinkRig rig;
    CaptionMemory memory;
    // 11 x 48 = 528 scan lines are above 480, but the 3168 dot bytes fit, so the operator gets a
    // warning and no refusal.
    CaptionSendRequest r = request(StaticLarge, QStringList(11, "A").join("\r\n"));
    r.options.lineSpacing = 0;
    const auto result = sendTo(rig.ctx, r, broadcast(), memory);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral(
                                      "输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距")});
    QCOMPARE(rig.dialogs.messages.first().title, QString());
    QVERIFY(result.sent);
    QCOMPARE(rig.port().writes.size(), 2);
}

void CaptionSendTest::portFaultAbandonsSend()
{
    LinkRig rig;
    // The hook has to be in place before the send, because the port is created during it. One
    // write succeeds and the next one fails.
    rig.ports.setup = [](FakeSerialPort &p) { p.failAfterWrites = 1; };
    CaptionMemory memory;
    const auto result = sendTo(rig.ctx, request(ScrollLarge, kWelcome, "5"), broadcast(), memory);
    QVERIFY(!result.sent);
    QVERIFY(!result.countdownSeconds);
    QCOMPARE(rig.port().writes.size(), 1);
    // One fault gives one message, though several steps of the send were still to come.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    // A second opening would mean that the timed close ran after a failed caption.
    QCOMPARE(rig.port().opens, 1);
    QVERIFY(!rig.port().isOpen());
    QVERIFY(!rig.prompts.visible);
    QVERIFY(rig.trace.matching("flash").isEmpty());
    QVERIFY(!memory.sent(ScrollLarge));   // abandoned: not kept at exit either
}

void CaptionSendTest::faultFoundAtCloseIsNoSuccess()
{
    // Every write is taken, but the adapter is gone by the time the output drains.
    LinkRig rig;
    // The lambda runs at each pause. The pause of 2000 belongs to the completion prompt, when both
    // writes have been taken, so the loss can come to light only at the close.
    rig.clock.onPause = [&rig] {
        if (rig.clock.pauses.last() == 2000)
            rig.port().vanish();
    };
    CaptionMemory memory;
    const auto result = sendTo(rig.ctx, request(StaticLarge, kWelcome, "5"), broadcast(), memory);
    QVERIFY(!result.sent);
    QVERIFY(!result.countdownSeconds);   // no 0x24 after it
    QCOMPARE(rig.port().writes.size(), 2);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages.first().text.contains(QStringLiteral("已断开连接")));
    QVERIFY(!memory.sent(StaticLarge));
}

void CaptionSendTest::countdown()
{
    TimedCloseCountdown c;
    // A countdown that was not started gives no value.
    QVERIFY(!c.tick());
    c.start(3);
    QList<int> shown;
    QList<bool> finished;
    // The loop relies on tick() giving nothing after the finished one; otherwise it would not end.
    // From 3 the values are 2, 1 and 0, and finished comes together with the 0.
    while (const auto t = c.tick()) {
        shown << t->shown;
        finished << t->finished;
    }
    QCOMPARE(shown, (QList<int>{2, 1, 0}));
    QCOMPARE(finished, (QList<bool>{false, false, true}));
    QVERIFY(!c.running());
}

QTEST_GUILESS_MAIN(CaptionSendTest)
#include "test_caption_send.moc"
