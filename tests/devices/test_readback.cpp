// "⒋ 读出设备2路参数" against virtual devices in the same process on a fake
// clock: both channels of a device listening at 9600 or only at 115200 and a
// silent line (with the pauses of every try), an old version number, the
// operator stopping, the question declined and no port chosen.

#include "support/link_rig.h"
#include "support/sim_line.h"

#include "devices/readback.h"
#include "link/command_frame.h"
#include <QtTest>

using testing::hex;

namespace {

// Both channels of one device, at one baud code.
QList<sim::DeviceConfig> twoChannels(int baudCode, quint8 version = 120)
{
    QList<sim::DeviceConfig> out;
    for (int c = 0; c < 2; ++c) {
        sim::DeviceConfig d;
        // The channels get different addresses, 8 and 9, so a report or box filled from the wrong
        // channel shows.
        d.address = quint8(8 + c);
        d.channel = c;
        // The code is an index into kRates: 3 stands for 9600 and 7 for 115200.
        d.baudCode = baudCode;
        d.version = version;
        out << d;
    }
    return out;
}

using Line = testing::SimLine;

// The expected success text of one channel, without the channel prefix and line end. The version
// comes as finished text because its padding is part of what is tested.
QString found(int rate, int address, const QString &version = QStringLiteral("120"))
{
    return QStringLiteral("路成功读出!    版本号V%1、  波特率%2 BPS、  地址码%3 (十进制)")
        .arg(version)
        .arg(rate)
        .arg(address);
}

// In the order in which the rates are tried. The position is also the baud code that the devices
// use and that BTL.TXT stores, so the order must not change.
const QStringList kRates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// The pauses of one try at a rate: the settle after the baud change, the
// open's, the write's before and after; then either the 10 ms before the
// version question and its write, or a reply wait that ran out (1 ms slices
// past the 200 ms limit). The close after it: the drain's 100 and 5.
QList<int> tryPauses(bool answered)
{
    // An answered try adds up to 14 + 14 + 105 = 133 ms and a silent one to 14 + 201 + 105 = 320
    // ms, all of it on the fake clock.
    QList<int> out{5, 5, 2, 2};
    if (answered)
        out << 10 << 2 << 2;
    else
        out << QList<int>(201, 1);
    return out << 100 << 5;
}

} // namespace

// The slots cover a readback that succeeds, ones that fail or are stopped on the way, and ones
// that end before anything is sent. Each builds its own line or rig, so rates and stored files
// don't carry over.
class ReadbackTest : public QObject {
    Q_OBJECT
private slots:
    void findsTheRate_data();
    void findsTheRate();
    void silentLine();
    void operatorStops();
    void addressWithoutVersion();
    void portBusy();
    void noPortChosen();
    void questionDeclined();
    void progressText();
    void versionText_data();
    void versionText();
};

void ReadbackTest::findsTheRate_data()
{
    QTest::addColumn<int>("baudCode");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("versionText");
    QTest::newRow("only at 9600") << 3 << 120 << QStringLiteral("120");
    QTest::newRow("only at 115200, version 34") << 7 << 34 << QStringLiteral("034");
}

void ReadbackTest::findsTheRate()
{
    QFETCH(int, baudCode);
    QFETCH(int, version);
    QFETCH(QString, versionText);
    Line line(twoChannels(baudCode, quint8(version)));
    // A starting rate that neither device uses, so the final rate can only be right if the
    // readback set it.
    line.link.setBaudRate(2400);
    line.dialogs.answers = {true};
    QList<QPair<int, int>> tried;
    // The callback runs before each try with the channel and the rate's index, both from zero, and
    // returning true lets the search go on. The false before it says that a port has been chosen.
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, false, [&](int c, int i) {
        tried << qMakePair(c, i);
        return true;
    });

    const int rate = kRates.at(baudCode).toInt();
    QVERIFY(result.ran);
    QVERIFY(!result.stopped);
    QCOMPARE(result.fault, 0);
    const QString report = QStringLiteral("第1路：") + found(rate, 8, versionText) + QStringLiteral("\r\n第2路：")
                           + found(rate, 9, versionText) + QStringLiteral("\r\n");
    QCOMPARE(result.report, report);
    QCOMPARE(line.dialogs.questions, QStringList{devices::kReadbackQuestion});
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QString());
    QCOMPARE(line.dialogs.messages[0].text, report);
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::None);
    QCOMPARE(line.prompts.shown, (QStringList{QStringLiteral("show 正在读出…"), QStringLiteral("hide")}));
    // There is one address box for two channels, and the second channel's 9 replaces the 8 of the
    // first.
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("9")));
    QCOMPARE(result.statusText, std::optional<QString>(QStringLiteral("  串 口：COM1\r\n\r\n  波特率：") + kRates.at(baudCode)
                                                       + QStringLiteral("BPS")));
    QCOMPARE(line.link.baudRate(), rate);
    // The file stores the rate's index, 3 or 7, and not the rate itself.
    QCOMPARE(line.file(QStringLiteral("BTL.TXT")), QString::number(baudCode));
    QVERIFY(!line.link.isOpen());

    // Every rate from 1200 up to the device's, for each channel; the address
    // question at each, the version question only where the address came.
    QList<QPair<int, int>> expectedTries;
    QStringList expectedWrites;
    // The second channel starts again at 1200 instead of at the rate just found. At code 3 that
    // makes 4 tries and 5 writes per channel, at code 7 it makes 8 tries and 9 writes.
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i <= baudCode; ++i) {
            expectedTries << qMakePair(c, i);
            expectedWrites << kRates.at(i) + QStringLiteral(" 5A 5B FF 12 0%1 00").arg(c);
        }
        expectedWrites << kRates.at(baudCode) + QStringLiteral(" 5A 5B FF 10 0%1 02").arg(c);
    }
    QCOMPARE(tried, expectedTries);
    QCOMPARE(line.writes(), expectedWrites);

    QList<int> expectedPauses;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i <= baudCode; ++i)
            expectedPauses << tryPauses(i == baudCode);
    // Comparing the whole list fixes the order of the pauses as well as their total, so a wait
    // moved to another step fails too.
    QCOMPARE(line.clock.pauses, expectedPauses);
}

void ReadbackTest::silentLine()
{
    Line line(QList<sim::DeviceConfig>{});
    line.link.setBaudRate(4800);
    line.dialogs.answers = {true};
    // Called without a progress callback, which must simply mean that nobody stops the search.
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, false);
    const QString failed = QStringLiteral("通信错误，请检查通信端口及连接线等是否正确，或设备有故障");
    QCOMPARE(result.report, QStringLiteral("第1路：") + failed + QStringLiteral("\r\n第2路：") + failed + QStringLiteral("\r\n"));
    QCOMPARE(line.dialogs.texts(), QStringList{result.report});
    QCOMPARE(result.addressBoxText, std::nullopt);
    QCOMPARE(result.statusText, std::nullopt);
    // The rate the link had comes back; nothing is stored.
    QCOMPARE(line.link.baudRate(), 4800);
    QCOMPARE(line.file(QStringLiteral("BTL.TXT")), QStringLiteral("<missing>"));
    // Two channels times eight rates. With 320 ms of pauses for each try, a silent line takes 5120
    // ms on the fake clock.
    QCOMPARE(line.writes().size(), 16);
    QList<int> expectedPauses;
    for (int t = 0; t < 16; ++t)
        expectedPauses << tryPauses(false);
    QCOMPARE(line.clock.pauses, expectedPauses);
    QCOMPARE(line.writes().first(), QStringLiteral("1200 5A 5B FF 12 00 00"));
    QCOMPARE(line.writes().last(), QStringLiteral("115200 5A 5B FF 12 01 00"));
    QVERIFY(!line.link.isOpen());
}

void ReadbackTest::operatorStops()
{
    Line line(twoChannels(7));
    line.link.setBaudRate(19200);
    line.dialogs.answers = {true};
    const devices::ReadbackResult result =
        devices::ParameterReadback(line.ctx, false, [](int c, int i) { return !(c == 0 && i == 2); });
    // The callback says no at channel 0, index 2, before anything goes out at 4800, so just the
    // tries at 1200 and 2400 were written. The devices listen at 115200 and couldn't have answered
    // by then.
    QVERIFY(result.stopped);
    QCOMPARE(result.report, QStringLiteral("读出已中止，以下各路未读出。\r\n"));
    QCOMPARE(line.dialogs.texts(), QStringList{result.report});
    QCOMPARE(line.writes(), (QStringList{"1200 5A 5B FF 12 00 00", "2400 5A 5B FF 12 00 00"}));
    // A stopped search puts back the rate the link had before, not the last one it tried.
    QCOMPARE(line.link.baudRate(), 19200);
    QVERIFY(!line.link.isOpen());
    QCOMPARE(line.prompts.shown.last(), QStringLiteral("hide"));
}

void ReadbackTest::addressWithoutVersion()
{
    // Channel 0 gives its address at 4800 but never its version.
    testing::LinkRig rig;
    rig.link.setPortNumber(1);
    rig.ports.setup = [&](testing::FakeSerialPort &port) {
        // The handler outlives this setup call, so it holds a copy of the port's pointer and not a
        // reference to the local parameter.
        port.onWrite = [p = &port](const QByteArray &bytes) {
            // The rate is checked too: the same question at 1200 or 2400 stays unanswered, as it
            // would with a device set to 4800. The reply 0B is address 11.
            if (bytes == hex("5A 5B FF 12 00 00") && p->baudRate() == 4800)
                p->receive(hex("0B"));
        };
    };
    rig.dialogs.answers = {true};
    const devices::ReadbackResult result = devices::ParameterReadback(rig.ctx, false);
    const QString failed = QStringLiteral("通信错误，请检查通信端口及连接线等是否正确，或设备有故障");
    QCOMPARE(result.report, QStringLiteral("第1路：") + failed + QStringLiteral("\r\n第2路：") + failed + QStringLiteral("\r\n"));
    // The address is shown as soon as it is known, although the channel counts as failed without
    // its version. The status text and BTL.TXT stay untouched, since no channel was read
    // completely.
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("11")));
    QCOMPARE(result.statusText, std::nullopt);
    QCOMPARE(rig.port().writes.count(hex("5A 5B FF 10 00 02")), 1);
    QCOMPARE(rig.file(QStringLiteral("BTL.TXT")), QStringLiteral("<missing>"));
}

void ReadbackTest::portBusy()
{
    Line line(twoChannels(7));
    // The port is made to fail when it is opened, so the search ends before its first write
    // instead of repeating the fault for all 16 tries.
    line.ports.setup = [](sim::InProcessPort &port) { port.setOpenFault(platform::FaultPortInUse); };
    line.dialogs.answers = {true};
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, false);
    // The fault once, and no report of silent channels after it.
    QCOMPARE(result.fault, int(platform::FaultPortInUse));
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line.dialogs.messages[0].text, line.link.faultText(platform::FaultPortInUse));
    QCOMPARE(line.prompts.shown, (QStringList{QStringLiteral("show 正在读出…"), QStringLiteral("hide")}));
    QCOMPARE(line.link.baudRate(), 115200);
    QVERIFY(line.writes().isEmpty());
}

void ReadbackTest::noPortChosen()
{
    Line line(twoChannels(7));
    // With true for "no port chosen" the readback gives up before asking its question; no answer
    // is prepared because none may be needed.
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, true);
    QVERIFY(!result.ran);
    QCOMPARE(line.dialogs.texts(), QStringList{QStringLiteral("还没选择串口！")});
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(line.dialogs.questions.isEmpty());
    QVERIFY(line.writes().isEmpty());
}

void ReadbackTest::questionDeclined()
{
    Line line(twoChannels(7));
    line.dialogs.answers = {false};
    // Declining ends it quietly: no message, no prompt to hide again and nothing written to the
    // line.
    const devices::ReadbackResult result = devices::ParameterReadback(line.ctx, false);
    QVERIFY(!result.ran);
    QCOMPARE(line.dialogs.questions.size(), 1);
    QVERIFY(line.dialogs.messages.isEmpty());
    QVERIFY(line.prompts.shown.isEmpty());
    QVERIFY(line.writes().isEmpty());
}

void ReadbackTest::progressText()
{
    // Both arguments count from zero and are shown from one: channel 1 is the second, and index 3
    // is the fourth rate, 9600.
    QCOMPARE(devices::ReadbackProgressText(1, 3), QStringLiteral("正在读出第2路，试波特率9600BPS（第4个，共8个）…"));
}

// Below 100 a single 0 is put in front, which is not the same as padding to three digits: 5 gives
// "05" and not "005", while 34 gives "034". From 100 on the number stands alone.
void ReadbackTest::versionText_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << 5 << QStringLiteral("05");
    QTest::newRow("34") << 34 << QStringLiteral("034");
    QTest::newRow("99") << 99 << QStringLiteral("099");
    QTest::newRow("100") << 100 << QStringLiteral("100");
    QTest::newRow("255") << 255 << QStringLiteral("255");
}

void ReadbackTest::versionText()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QCOMPARE(devices::VersionText(quint8(version)), text);
}

QTEST_MAIN(ReadbackTest)
#include "test_readback.moc"
