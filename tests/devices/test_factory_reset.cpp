// "⒌ 恢复出厂" and "⒈ 修改设备地址" against virtual devices in the same
// process: the frames at each rate, the pauses, the prompts, the stored rate,
// the address entry rule and the single-device question.

#include "support/sim_line.h"

#include "devices/address_writing.h"
#include "devices/factory_reset.h"
#include "link/command_frame.h"

#include <QtTest>

using testing::hex;
using testing::SimLine;

namespace {

// Builds a device whose baudCode is an index into kRates, so 0 listens at 1200, 2 at 4800 and 7 at
// 115200. It hears only frames sent at that rate.
sim::DeviceConfig deviceAt(quint8 address, int baudCode, int channel = 0)
{
    sim::DeviceConfig d;
    d.address = address;
    d.baudCode = baudCode;
    d.channel = channel;
    return d;
}

// The position in this list is the baud code carried in the frame and stored on disk: 3 stands for
// 9600. The order matters too, because onlyBaud expects one frame per entry from first to last.
const QStringList kRates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Boot captions for the device to lose: a scrolling one sent to it.
void giveBootCaption(SimLine &line)
{
    // Leaves the port closed again, as the reset under test opens it itself. The link stays at its
    // current rate, so only devices listening there take the caption.
    line.link.OpenPortIfClosed();
    const QByteArray codes = hex("B0 A1");
    // The announced length is the code bytes plus 4, which makes 6 for the two bytes used here.
    line.link.write(devlink::BootScrollHeader(devlink::Destination{}, 0, quint16(codes.size() + 4))
                    + devlink::BootScrollPayload(codes));
    line.link.ClosePort();
}

} // namespace

// QtTest runs the private slots in order of declaration, and addressEntry once for each row of
// addressEntry_data. Tests that need a line build their own SimLine, so no device state, answer or
// recorded write passes from one to the next.
class FactoryResetTest : public QObject {
    Q_OBJECT
private slots:
    void onlyDeletion();
    void onlyBaud();
    void bothTicked();
    void nothingTicked();
    void warningDeclined();
    void portVanishesDuringTheBaudRound();
    void rateLabel();

    void addressEntry_data();
    void addressEntry();
    void writesTheAddress();
    void singleDeviceQuestionDeclined();
};

void FactoryResetTest::onlyDeletion()
{
    SimLine line({deviceAt(3, 7)});
    giveBootCaption(line);
    // Proves that the caption arrived. Without this the check for empty bootCodes at the end would
    // pass even if the deletion did nothing.
    QCOMPARE(line.device(0).state().bootCodes, hex("B0 A1"));
    // Taken after the caption was sent, so that mid(before) holds only what the reset itself
    // writes.
    const qsizetype before = line.writes().size();
    line.dialogs.answers = {true};
    // Opening and closing the port for the caption may have recorded pauses; they must not count
    // towards the checks below.
    line.clock.pauses.clear();

    // The options are deletion, baud change and rate index, in that order. With the baud change
    // unticked the index 3 is ignored: the link stays at 115200 and no rate is stored or returned.
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {true, false, 3});
    QVERIFY(result.done);
    QCOMPARE(result.baudIndex, std::nullopt);
    QCOMPARE(result.statusText, std::nullopt);
    QCOMPARE(line.dialogs.questions, QStringList{devices::kFactoryResetWarning});
    QVERIFY(line.dialogs.messages.isEmpty());
    // Both prompts appear although only the deletion was ticked, and a single hide ends them.
    QCOMPARE(line.prompts.shown, (QStringList{"show 正在修改…", "show 正在删除…", "hide"}));
    QCOMPARE(line.writes().mid(before), QStringList{"115200 5A 5B FF 15 06 00"});
    QCOMPARE(line.link.baudRate(), 115200);
    QCOMPARE(line.file("BTL.TXT"), QStringLiteral("<missing>"));
    QVERIFY(line.device(0).state().bootCodes.isEmpty());
    QVERIFY(line.clock.pauses.contains(1000));
    QVERIFY(line.clock.pauses.contains(50));
    // The 2000 ms pause belongs to the baud round, where onlyBaud counts it once.
    QVERIFY(!line.clock.pauses.contains(2000));
    QVERIFY(!line.link.isOpen());
}

void FactoryResetTest::onlyBaud()
{
    // Devices at three different rates all end up at 9600.
    SimLine line({deviceAt(1, 0), deviceAt(2, 5), deviceAt(3, 7)});
    line.dialogs.answers = {true};
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {false, true, 3});
    QVERIFY(result.done);
    // One frame per rate, since the program cannot know where each device listens. The last byte
    // is the new code, 03 for 9600. The device at code 0 takes the first frame, the one at code 5
    // the sixth and the one at code 7 the eighth.
    QStringList expected;
    for (const QString &rate : kRates)
        expected << rate + QStringLiteral(" 5A 5B FF 17 77 03");
    QCOMPARE(line.writes(), expected);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(line.device(i).state().baudCode, 3);
    QCOMPARE(result.baudIndex, std::optional<int>(3));
    QCOMPARE(result.statusText, std::optional<QString>(QStringLiteral("  串 口：COM1\r\n\r\n  波特率：9600BPS")));
    // The link follows the devices to the new rate, and BTL.TXT receives the index, not the rate
    // in baud.
    QCOMPARE(line.link.baudRate(), 9600);
    QCOMPARE(line.file("BTL.TXT"), QStringLiteral("3"));
    QCOMPARE(line.prompts.shown, (QStringList{"show 正在修改…", "show 正在删除…", "hide"}));
    // 100 ms after each baud frame, besides the link's own pause on closing.
    QCOMPARE(line.clock.pauses.count(100), 16);
    QCOMPARE(line.clock.pauses.count(2000), 1);
    QCOMPARE(line.clock.pauses.count(1000), 1);
    QVERIFY(!line.link.isOpen());
}

void FactoryResetTest::bothTicked()
{
    SimLine line({deviceAt(4, 2)});
    giveBootCaption(line);   // at 115200: the device at 4800 does not hear it
    line.dialogs.answers = {true};
    // The caption was written at 115200 before this point and must stay out of the count of
    // frames.
    const qsizetype before = line.writes().size();
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {true, true, 6});
    QVERIFY(result.done);
    const QStringList writes = line.writes().mid(before);
    // Eight baud frames, at indexes 0 to 7, and one deletion at index 8.
    QCOMPARE(writes.size(), 9);
    QCOMPARE(writes.first(), QStringLiteral("1200 5A 5B FF 17 77 06"));
    QCOMPARE(writes.at(7), QStringLiteral("115200 5A 5B FF 17 77 06"));
    // The deletion goes out at the new rate, where the devices now listen.
    QCOMPARE(writes.last(), QStringLiteral("57600 5A 5B FF 15 06 00"));
    QCOMPARE(line.device(0).state().baudCode, 6);
    // At 4800, then once more at 57600 where it listens now, then the deletion.
    QCOMPARE(line.device(0).state().framesHeard, quint32(3));
    QCOMPARE(line.file("BTL.TXT"), QStringLiteral("6"));
}

void FactoryResetTest::nothingTicked()
{
    SimLine line({deviceAt(1, 7)});
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {false, false, 3});
    QVERIFY(!result.done);
    // The refusal comes before the warning question and before anything is written, so no answer
    // has to be prepared in this test.
    QCOMPARE(line.dialogs.texts(), QStringList{QStringLiteral("还没有选择项，至少得选择一项！")});
    QCOMPARE(line.dialogs.messages[0].title, QString());
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(line.dialogs.questions.isEmpty());
    QVERIFY(line.writes().isEmpty());
}

void FactoryResetTest::warningDeclined()
{
    SimLine line({deviceAt(1, 7)});
    line.dialogs.answers = {false};
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {true, true, 3});
    QVERIFY(!result.done);
    QCOMPARE(line.dialogs.questions.size(), 1);
    // The question is asked before the first prompt is shown, so declining leaves no prompt that
    // would have to be hidden.
    QVERIFY(line.prompts.shown.isEmpty());
    QVERIFY(line.writes().isEmpty());
    QCOMPARE(line.link.baudRate(), 115200);
}

void FactoryResetTest::portVanishesDuringTheBaudRound()
{
    SimLine line({deviceAt(1, 7)});
    // A rate other than the 115200 a fresh line has and the 4800 where the port fails, so that the
    // check at the end can only pass if the link's former rate is restored.
    line.link.setBaudRate(38400);
    line.dialogs.answers = {true};
    // The frames at 1200 and 2400 go out; the port vanishes at 4800.
    line.ports.setup = [](sim::InProcessPort &port) { port.vanishAfterWrites(2); };
    const devices::FactoryResetResult result = devices::FactoryReset(line.ctx, {true, true, 3});
    QVERIFY(!result.done);
    QCOMPARE(line.writes(), (QStringList{"1200 5A 5B FF 17 77 03", "2400 5A 5B FF 17 77 03"}));
    // The lost port is reported once, with the link's own fault text and no further message from
    // the reset.
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].text, line.link.faultText(platform::FaultDisconnected));
    // Nothing stored, no deletion, the link back at its rate.
    QCOMPARE(result.baudIndex, std::nullopt);
    QCOMPARE(line.file("BTL.TXT"), QStringLiteral("<missing>"));
    QCOMPARE(line.link.baudRate(), 38400);
    // The round ends before the deletion prompt, yet the prompt already on screen is still hidden.
    QCOMPARE(line.prompts.shown, (QStringList{"show 正在修改…", "hide"}));
}

void FactoryResetTest::rateLabel()
{
    // The argument is the baud code, so 2 gives 4800. The leading blank is part of the label.
    QCOMPARE(devices::RateLabelText(2), QStringLiteral(" 4800BPS"));
    QCOMPARE(devices::RateLabelText(7), QStringLiteral(" 115200BPS"));
}

// The rows fix the order of the checks. The upper limit is applied after rounding: 62.4 becomes 62
// and passes, 62.6 becomes 63 and is refused. The sign is judged before rounding, as -0.2 is
// refused although it would round to 0.
void FactoryResetTest::addressEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address");   // -1: refused
    QTest::addColumn<QString>("message");
    const QString tooLarge = QStringLiteral("数值不能大于62");
    const QString notNumber = QStringLiteral("数值必须为0-62的十进制数");
    QTest::newRow("0") << "0" << 0 << QString();
    QTest::newRow("62") << "62" << 62 << QString();
    QTest::newRow("5.4 rounds to 5") << "5.4" << 5 << QString();
    QTest::newRow("62.4 rounds to 62") << "62.4" << 62 << QString();
    QTest::newRow(" 7 with blanks") << " 7 " << 7 << QString();
    QTest::newRow("63") << "63" << -1 << tooLarge;
    QTest::newRow("62.6 rounds to 63") << "62.6" << -1 << tooLarge;
    // Far outside the range of int, so it must be caught as too large before any conversion to an
    // integer.
    QTest::newRow("huge") << "1e300" << -1 << tooLarge;
    QTest::newRow("empty") << "" << -1 << notNumber;
    QTest::newRow("negative") << "-1" << -1 << notNumber;
    QTest::newRow("negative fraction") << "-0.2" << -1 << notNumber;
    QTest::newRow("letters") << "abc" << -1 << notNumber;
}

void FactoryResetTest::addressEntry()
{
    QFETCH(QString, text);
    QFETCH(int, address);
    QFETCH(QString, message);
    const devices::AddressEntryCheck check = devices::CheckAddressEntry(text);
    // The column uses -1 for a refusal, while the function returns an empty optional; the two are
    // matched here.
    QCOMPARE(check.address, address < 0 ? std::nullopt : std::optional<int>(address));
    QCOMPARE(check.message, message);
}

void FactoryResetTest::writesTheAddress()
{
    // Channel 1 of a device: base 5 makes it 21.
    SimLine line({deviceAt(7, 7, 1)});
    line.dialogs.answers = {true};
    const devices::AddressWriteResult result = devices::WriteDeviceAddress(line.ctx, QStringLiteral("5"));
    QVERIFY(result.written);
    QCOMPARE(line.dialogs.questions, QStringList{QStringLiteral("向设备写入地址码时不能有多台设备连接\r\n\r\n确认只有单台设备连接吗？")});
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 11 00 05"});
    // The frame carries 05 as entered. The device adds 16 for its channel 1 and stores 21, so the
    // program must not add the offset itself.
    QCOMPARE(line.device(0).state().address, quint8(21));
    // The main window's address box shows what was entered.
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("5")));
    QVERIFY(!line.link.isOpen());
}

void FactoryResetTest::singleDeviceQuestionDeclined()
{
    SimLine line({deviceAt(7, 7)});
    line.dialogs.answers = {false};
    const devices::AddressWriteResult result = devices::WriteDeviceAddress(line.ctx, QStringLiteral("5"));
    QVERIFY(!result.written);
    QCOMPARE(result.addressBoxText, std::nullopt);
    QCOMPARE(line.dialogs.questions.size(), 1);
    QVERIFY(line.writes().isEmpty());
    // The question comes before the port is even created, so declining touches neither the line
    // nor the address box.
    QVERIFY(line.ports.created.isEmpty());
}

// Generates main for this test. The moc file has to be included below it because the Q_OBJECT
// class is defined in a .cpp file and not in a header.
QTEST_MAIN(FactoryResetTest)
#include "test_factory_reset.moc"
