// Reading back what a device holds: the caption information text built from
// its reply, the static glyph text, device codes the character set does not
// hold, and both exchanges against scripted devices (answering, silent, the
// body right behind the header, more bytes than announced).

#include "support/link_rig.h"

#include "devices/caption_info.h"
#include "devices/device_codes.h"
#include "link/command_frame.h"
#include "operation/prompts.h"

#include <QtTest>

using testing::hex;

namespace {

using Parameters = QMap<int, int>;

// The 39 parameter bytes: the example device's values, then overrides.
// Two-byte fields are given at their first index as one value.
QByteArray parameterBytes(const Parameters &overrides = {})
{
    // Starting values keyed by byte index. Indexes missing here, such as 10 to 12 or 35 to 37,
    // stay zero in the result. A two-byte field occupies its own index and the next one, so index
    // 2, 14, 20, 30 or 33 must not be given as a key of its own: the map is walked in ascending
    // order and that entry would overwrite the low byte just written.
    Parameters p{{0, 21},  {1, 300},  {3, 1},  {4, 2},    {5, 10},   {6, 20},  {7, 3},  {8, 5},
                 {9, 52},  {13, 30},  {19, 0}, {28, 4},   {29, 48},  {31, 10}, {32, 150},
                 {34, 0x46}, {38, 1}};
    // An override replaces the value at its index, or adds one if the index has no starting value,
    // so a test row states just the field it is about.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        p[it.key()] = it.value();
    // First indexes of the two-byte fields. A value for another index is cut down to a single
    // byte.
    const QList<int> words = {1, 13, 19, 29, 32};
    QByteArray out(39, '\0');
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (words.contains(it.key())) {
            // High byte first: 300 is 0x012C, so index 1 gets 01 and index 2 gets 2C. Masking also
            // lets a row give a negative value as its 16-bit pattern, for example 0xFFFE for -2.
            out[it.key()] = char((it.value() >> 8) & 0xFF);
            out[it.key() + 1] = char(it.value() & 0xFF);
        } else {
            out[it.key()] = char(it.value());
        }
    }
    return out;
}

// 啊阿埃
const QByteArray kThreeCharacters = hex("B0 A1 B0 A2 B0 A3");

// Written out by hand from the starting values in parameterBytes(), so a change there has to be
// repeated here. Several lines are derived: index 0 holds 21 and reads as 20 passes, index 9 holds
// 52 and reads as offset 10, and index 28 holds 4, which times 8 gives the width in 32 x 48.
const QString kExampleText = QStringLiteral(
    "          以下是地址码为 5 的字幕信息\r\n\r\n"
    "滚动字体尺寸：大号\r\n滚动信息：啊阿埃"
    "\r\n滚动字符总数：3\r\n"
    "\r\n滚动次数：20\r\n"
    "滚动间歇时间：30秒\r\n"
    "滚动垂直位置：300\r\n"
    "字符亮度：较亮\r\n"
    "滚动背景条效果： 灰透明背景C\r\n"
    "滚动背景条上端高度：10\r\n"
    "滚动背景条下端高度：20\r\n"
    "字幕显示项：全部显示\r\n"
    "滚动速度：5\r\n"
    "滚动条水平偏移：10\r\n\r\n"
    "开机显示静止信息时间：保持显示\r\n\r\n"
    "静止信息尺寸（像素）：32 x 48\r\n"
    "静止信息水平偏移：10\r\n"
    "静止信息垂直位置：150\r\n"
    "静止信息背景效果： 无背景全透明\r\n"
    "静止信息亮度：较暗\r\n");

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot of the same name without the suffix, which then runs
// once per row. The two names must stay in step, or the rows are not found.
class CaptionInfoTest : public QObject {
    Q_OBJECT
private slots:
    void exampleText();
    void fieldLines_data();
    void fieldLines();
    void deviceCharacter_data();
    void deviceCharacter();
    void staticGlyphText_data();
    void staticGlyphText();

    void readsBothParts_data();
    void readsBothParts();
    void silentDevice_data();
    void silentDevice();
    void broadcastRefused();
    void emptyAddressBox();
    void glyphExchange_data();
    void glyphExchange();
};

// Compares the whole text, so line order, blank lines and label spacing are fixed here. The
// fieldLines() rows check only a stretch each.
void CaptionInfoTest::exampleText()
{
    // The header's 00 06 announces the six text bytes, three characters of two bytes; its last
    // byte 00 selects the large font. The 39 parameter bytes follow the text directly.
    QCOMPARE(devices::CaptionInfoText(QStringLiteral("5"), hex("00 06 00"), kThreeCharacters + parameterBytes()),
             kExampleText);
}

// Each row changes one or two things against the example and names the stretch that must come out.
// Most stretches include the neighbouring line ends or labels, so an extra or missing line between
// them is noticed as well.
void CaptionInfoTest::fieldLines_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("text");
    // The alias is needed in fieldLines(): QFETCH is a macro, and the comma in QMap<int, int>
    // would split its argument in two.
    QTest::addColumn<Parameters>("parameters");
    QTest::addColumn<QString>("expected");   // an exact stretch of the text
    QTest::addColumn<QString>("absent");     // must not appear; empty: nothing checked

    const QByteArray h = hex("00 06 00");
    const QByteArray t = kThreeCharacters;
    QTest::newRow("small font") << hex("00 06 01") << t << Parameters{}
        << QStringLiteral("字幕信息\r\n\r\n滚动字体尺寸：小号\r\n滚动信息：啊阿埃\r\n") << QString();
    // With this font code the label before the message goes too, not only the font line: the
    // characters follow the blank line directly.
    QTest::newRow("font code 2 adds no font line") << hex("00 06 02") << t << Parameters{}
        << QStringLiteral("字幕信息\r\n\r\n啊阿埃\r\n滚动字符总数：3\r\n") << QStringLiteral("滚动信息");
    // Five bytes make two whole characters and a lone B0. The character count is the length
    // divided by two without rounding, so 5 gives 2.5.
    QTest::newRow("odd length: last byte left out, half counted") << hex("00 05 00") << hex("B0 A1 B0 A2 B0")
        << Parameters{} << QStringLiteral("滚动信息：啊阿\r\n滚动字符总数：2.5\r\n") << QString();
    QTest::newRow("P0 21: 20 passes") << h << t << Parameters{{0, 21}} << QStringLiteral("\r\n滚动次数：20\r\n") << QString();
    // The line end after the number matters in these rows: without it, a wrong 10 or 100 would
    // also satisfy the search for 1.
    QTest::newRow("P0 2: 1 pass") << h << t << Parameters{{0, 2}} << QStringLiteral("\r\n滚动次数：1\r\n") << QString();
    // Up to code 21 the rows show the code minus one; 22 already stands for 30 and 25 for 100, so
    // the number cannot come from a subtraction alone.
    QTest::newRow("P0 22: 30 passes") << h << t << Parameters{{0, 22}} << QStringLiteral("\r\n滚动次数：30\r\n") << QString();
    QTest::newRow("P0 25: 100 passes") << h << t << Parameters{{0, 25}} << QStringLiteral("\r\n滚动次数：100\r\n") << QString();
    QTest::newRow("P0 30: endless") << h << t << Parameters{{0, 30}} << QStringLiteral("\r\n滚动次数：不停滚动\r\n") << QString();
    QTest::newRow("pause cancelled (P38 0)") << h << t << Parameters{{38, 0}}
        << QStringLiteral("滚动次数：20\r\n滚动间歇时间：30秒，但现已被取消了间歇功能\r\n滚动垂直位置：") << QString();
    QTest::newRow("no pause (T 0)") << h << t << Parameters{{13, 0}}
        << QStringLiteral("滚动次数：20\r\n滚动间歇时间：0秒，间歇功能无效\r\n滚动垂直位置：") << QString();
    // The pause is read as a signed 16-bit value: 0xFFFF is -1. With a finite number of passes a
    // negative pause drops the line, whereas zero keeps it with a remark.
    QTest::newRow("negative pause: no line") << h << t << Parameters{{13, 0xFFFF}}
        << QStringLiteral("滚动次数：20\r\n滚动垂直位置：300\r\n") << QStringLiteral("滚动间歇时间");
    // Code 26 is endless as well. A positive pause then gets a remark of its own, different from
    // the one for a pause of zero.
    QTest::newRow("endless with a pause") << h << t << Parameters{{0, 26}, {13, 30}}
        << QStringLiteral("滚动次数：不停滚动\r\n滚动间歇时间：30秒，但由于滚动次数设置了不停滚动，所以间歇功能无效\r\n滚动垂直位置：")
        << QString();
    QTest::newRow("endless, T 0: next line starts on its own") << h << t << Parameters{{0, 26}, {13, 0}}
        << QStringLiteral("滚动次数：不停滚动\r\n滚动间歇时间：0秒，间歇功能无效\r\n滚动垂直位置：300\r\n") << QString();
    // Endless passes change the rule for negative values: 0xFFF6 is -10 and is printed, while the
    // same kind of value with 20 passes gives no line.
    QTest::newRow("endless, T negative") << h << t << Parameters{{0, 27}, {13, 0xFFF6}}
        << QStringLiteral("滚动间歇时间：-10秒，间歇功能无效\r\n") << QString();
    QTest::newRow("negative vertical position") << h << t << Parameters{{1, 0xFFFE}}
        << QStringLiteral("\r\n滚动垂直位置：-2\r\n") << QString();
    // An unknown brightness leaves out label and value together, so the bar effect comes straight
    // after the vertical position.
    QTest::newRow("brightness 4: no line") << h << t << Parameters{{3, 4}}
        << QStringLiteral("滚动垂直位置：300\r\n滚动背景条效果：") << QStringLiteral("字符亮度");
    // An unknown bar effect keeps its label, unlike an unknown brightness. The blank seen before a
    // known name belongs to the name, so none is left after the colon.
    QTest::newRow("bar effect 7: empty name") << h << t << Parameters{{4, 7}}
        << QStringLiteral("\r\n滚动背景条效果：\r\n滚动背景条上端高度：10\r\n") << QString();
    QTest::newRow("display items 0") << h << t << Parameters{{7, 0}} << QStringLiteral("\r\n字幕显示项：全部关闭\r\n") << QString();
    QTest::newRow("display items 2") << h << t << Parameters{{7, 2}} << QStringLiteral("\r\n字幕显示项：仅显示静止信息\r\n") << QString();
    QTest::newRow("display items 9: no line") << h << t << Parameters{{7, 9}}
        << QStringLiteral("滚动背景条下端高度：20\r\n滚动速度：5\r\n") << QStringLiteral("字幕显示项");
    QTest::newRow("P9 52 shows 10") << h << t << Parameters{{9, 52}} << QStringLiteral("\r\n滚动条水平偏移：10\r\n\r\n") << QString();
    QTest::newRow("P9 4 shows 0") << h << t << Parameters{{9, 4}} << QStringLiteral("\r\n滚动条水平偏移：0\r\n\r\n") << QString();
    QTest::newRow("power-on time 15 s") << h << t << Parameters{{19, 15}}
        << QStringLiteral("\r\n\r\n开机显示静止信息时间：15秒\r\n\r\n静止信息尺寸") << QString();
    // One byte carries two fields. The rows from here on fit brightness in the top three bits and
    // background in the low five: 0x46 is 010 and 00110, giving brightness 2 and background 6.
    QTest::newRow("P34 0x46: background and brightness") << h << t << Parameters{{34, 0x46}}
        << QStringLiteral("静止信息背景效果： 无背景全透明\r\n静止信息亮度：较暗\r\n") << QString();
    // 0x86 splits into 100 and 00110: the background is still 6, but brightness 4 has no name and
    // its line is dropped.
    QTest::newRow("P34 0x86: no brightness line") << h << t << Parameters{{34, 0x86}}
        << QStringLiteral("静止信息垂直位置：150\r\n静止信息背景效果： 无背景全透明\r\n") << QStringLiteral("静止信息亮度");
    QTest::newRow("P34 0x60: brightest is 0, darkest 3") << h << t << Parameters{{34, 0x60}}
        << QStringLiteral("静止信息背景效果： 灰透明背景A\r\n静止信息亮度：最暗\r\n") << QString();
    // 0x1F splits into 000 and 11111: brightness 0 is the brightest, and background 31 has no
    // name, which leaves an empty value behind the label.
    QTest::newRow("P34 0x1F: name out of range") << h << t << Parameters{{34, 0x1F}}
        << QStringLiteral("静止信息背景效果：\r\n静止信息亮度：最亮\r\n") << QString();
}

void CaptionInfoTest::fieldLines()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, text);
    QFETCH(Parameters, parameters);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    // The text goes in front of the parameters, so a row with a shorter text moves them forward;
    // they have to be found through the length in the header.
    const QString result = devices::CaptionInfoText(QStringLiteral("5"), header, text + parameterBytes(parameters));
    // The whole text is printed on failure, because a bare "contains" failure would not show what
    // was built instead.
    QVERIFY2(result.contains(expected), qPrintable(result));
    if (!absent.isEmpty())
        QVERIFY2(!result.contains(absent), qPrintable(result));
    // Holds for every row, including those where a line is left out: the text must still end with
    // a complete line.
    QVERIFY(result.endsWith(QStringLiteral("\r\n")));
}

// The codes go in pairs here, a high byte and a low byte, and each pair gives one character or one
// mark.
void CaptionInfoTest::deviceCharacter_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<QString>("text");
    const QString mark = devices::kUnknownCodeMark;
    QTest::newRow("GB2312 characters") << hex("B0 A1 D6 D0") << QStringLiteral("啊中");
    QTest::newRow("full-width blank, as a line end is sent") << hex("A1 A1") << QStringLiteral("　");
    QTest::newRow("full-width letter") << hex("A3 C1") << QStringLiteral("Ａ");
    QTest::newRow("high byte 0: the single-byte character") << hex("00 41 00 20") << QStringLiteral("A ");
    // Two codes give two marks: neither 00 00 nor the control code 00 07 reaches the text as a raw
    // character.
    QTest::newRow("high byte 0, control code") << hex("00 00 00 07") << mark + mark;
    QTest::newRow("high byte 0, byte above 7F") << hex("00 B0") << mark;
    // A GBK decoder would accept this pair, as it would B0 40 below. Expecting the mark pins the
    // narrower GB2312 range, so decoding alone is not enough.
    QTest::newRow("GBK-only code, outside GB2312") << hex("81 40") << mark;
    // Rows AA and F8 lie outside the rows GB2312 assigns, although both bytes of each pair are in
    // the usual high range.
    QTest::newRow("user-defined rows") << hex("AA A1 F8 A1") << mark + mark;
    QTest::newRow("cell below A1") << hex("B0 40") << mark;
    QTest::newRow("cell FF") << hex("B0 FF") << mark;
    // An unknown code in the middle must not shift the pairing of the codes behind it.
    QTest::newRow("marks keep their place") << hex("B0 A1 81 40 B0 A2") << QStringLiteral("啊") + mark + QStringLiteral("阿");
}

void CaptionInfoTest::deviceCharacter()
{
    QFETCH(QByteArray, codes);
    QFETCH(QString, text);
    QCOMPARE(devices::DeviceCodesText(codes), text);
}

// The first header byte tells characters (01) from a picture (00 or 02). The other three bytes are
// read differently for the two kinds.
void CaptionInfoTest::staticGlyphText_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<QString>("text");
    // 0x20 is the 32 dot size and 00 05 the number of code bytes. FF is a line break of a single
    // byte, so the codes cannot be cut into fixed pairs: B0 A1, FF, B0 A2 makes five.
    QTest::newRow("32x32 characters with a line break") << hex("01 20 00 05") << hex("B0 A1 FF B0 A2")
        << QStringLiteral("字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿");
    QTest::newRow("48x48 characters") << hex("01 30 00 04") << hex("B0 A1 B0 A2")
        << QStringLiteral("字幕为48x48点阵,信息内容是：\r\n\r\n啊阿");
    // For a picture the second byte is the width in bytes: 4 times 8 gives 32 dots. 00 30 is the
    // height of 48, and 4 times 48 gives 192 bytes.
    QTest::newRow("picture 32 x 48") << hex("00 04 00 30") << QByteArray()
        << QStringLiteral("图形格式：32 x 48  总字节数：192");
    // The height takes two bytes, high byte first: 01 00 is 256. The width byte 0x14 is 20, hence
    // 160 dots and 20 times 256, or 5120 bytes.
    QTest::newRow("picture, R0 2") << hex("02 14 01 00") << QByteArray()
        << QStringLiteral("图形格式：160 x 256  总字节数：5120");
    // A zero in the last two bytes means nothing is held, for characters and pictures alike,
    // whatever size the header names.
    QTest::newRow("no static caption") << hex("01 20 00 00") << QByteArray() << QStringLiteral("无静止字幕！");
    QTest::newRow("no picture") << hex("00 04 00 00") << QByteArray() << QStringLiteral("无静止字幕！");
    // Unlike the caption text, where a lone last byte is left out, here it shows as a mark.
    QTest::newRow("half a code at the end is marked") << hex("01 20 00 03") << hex("B0 A1 B0")
        << QStringLiteral("字幕为32x32点阵,信息内容是：\r\n\r\n啊") + devices::kUnknownCodeMark;
    // The heading ends with two line ends, so the first FF accounts for the third; the last FF
    // still adds one although nothing follows it.
    QTest::newRow("unknown code between lines") << hex("01 20 00 05") << hex("FF 81 40 FF")
        << QStringLiteral("字幕为32x32点阵,信息内容是：\r\n\r\n\r\n") + devices::kUnknownCodeMark
               + QStringLiteral("\r\n");
}

void CaptionInfoTest::staticGlyphText()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, codes);
    QFETCH(QString, text);
    QCOMPARE(devices::StaticGlyphText(header, codes), text);
}

// How the device sends its two parts after the question.
enum class Sending { Paused, BackToBack, InPieces };
// Lets the test table carry the enum as a column value. The macro has to stand at global scope,
// after the type and before its first use as a column.
Q_DECLARE_METATYPE(Sending)

void CaptionInfoTest::readsBothParts_data()
{
    QTest::addColumn<Sending>("sending");
    QTest::newRow("header, 100 ms, body") << Sending::Paused;
    QTest::newRow("body right behind the header") << Sending::BackToBack;
    QTest::newRow("in pieces, 300 ms apart") << Sending::InPieces;
}

// The same answer must give the same result however its bytes are spread over time, so one set of
// checks serves all rows.
void CaptionInfoTest::readsBothParts()
{
    QFETCH(Sending, sending);
    testing::LinkRig rig;
    const QByteArray header = hex("00 06 00");
    const QByteArray body = kThreeCharacters + parameterBytes();
    // The port does not exist yet, so the script is set as a hook that receives it later. The
    // write callback outlives the hook's call, hence the port's address is copied into p; the
    // locals taken by reference live until the test ends.
    rig.ports.setup = [&](testing::FakeSerialPort &port) {
        port.onWrite = [&, p = &port](const QByteArray &bytes) {
            // An answer comes only to the exact question for address 5. A wrong question meets
            // silence and fails the checks below.
            if (bytes != hex("5A 5B 05 84 FE"))
                return;
            const qint64 now = rig.clock.nowMs();
            switch (sending) {
            case Sending::Paused:
                p->scheduleReply(now + 20, header);
                p->scheduleReply(now + 120, body);
                break;
            case Sending::BackToBack:
                // Both parts arrive at once, so the read of the header must not swallow or discard
                // the body bytes behind it.
                p->receive(header + body);
                break;
            case Sending::InPieces:
                // The cuts avoid the border between the parts: two header bytes, then the last
                // header byte with ten body bytes, then the remaining 35 of 45.
                p->scheduleReply(now + 300, header.left(2));
                p->scheduleReply(now + 600, header.mid(2) + body.left(10));
                p->scheduleReply(now + 900, body.mid(10));
                break;
            }
        };
    };
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(rig.ctx, QStringLiteral("5"));
    QVERIFY(result.shown);
    QVERIFY(!result.hideWindow);
    QCOMPARE(result.window.title, QStringLiteral("字幕信息"));
    QCOMPARE(result.window.text, kExampleText);
    // The order is box height, box width, window width, window height. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((QList<int>{result.window.boxHeight, result.window.boxWidth, result.window.windowWidth,
                         result.window.windowHeight}),
             (QList<int>{8600, 8300, 8600, 9500}));
    // The written bytes are compared as a whole, so a repeated question would fail here too.
    QCOMPARE(rig.port().written(), hex("5A 5B 05 84 FE"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.prompts.shown, (QStringList{QStringLiteral("show 正在读取..."), QStringLiteral("hide")}));
    QVERIFY(!rig.link.isOpen());
}

// An incomplete header and an incomplete body have different messages, so each row also tells how
// far the exchange got.
void CaptionInfoTest::silentDevice_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QByteArray() << devices::kNoHeaderText;
    QTest::newRow("two header bytes") << hex("00 06") << devices::kNoHeaderText;
    QTest::newRow("header only") << hex("00 06 00") << devices::kNoBodyText;
    // 44 of the 45 body bytes: a partial answer is refused, not shown as far as it goes.
    QTest::newRow("body one byte short") << hex("00 06 00") + kThreeCharacters + parameterBytes().left(38)
                                         << devices::kNoBodyText;
    // A body longer than its header says is not this device's answer.
    QTest::newRow("one byte more than announced") << hex("00 06 00") + kThreeCharacters + parameterBytes() + hex("00")
                                                  << devices::kNoBodyText;
}

void CaptionInfoTest::silentDevice()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    testing::LinkRig rig;
    rig.ports.setup = [&](testing::FakeSerialPort &port) {
        // Answers whatever is written. For the first row the reply is empty, which amounts to a
        // device that says nothing.
        port.onWrite = [&, p = &port](const QByteArray &) { p->receive(reply); };
    };
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(rig.ctx, QStringLiteral("5"));
    QVERIFY(!result.shown);
    // After a failed exchange the caller is told to hide the window; a refused address, tested
    // below, leaves this flag false.
    QVERIFY(result.hideWindow);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QString());
    QCOMPARE(rig.dialogs.messages[0].text, message);
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QCOMPARE(rig.prompts.shown, (QStringList{QStringLiteral("show 正在读取..."), QStringLiteral("hide")}));
    QVERIFY(!rig.link.isOpen());
    // Only asks that the port was cleared at some point; how often is left open.
    QCOMPARE(rig.port().clears > 0, true);
}

// The refusal comes before any link work: no port is created and no prompt appears. Address 255 is
// refused for this question only; the static glyph question accepts it, as the picture row of
// glyphExchange_data() shows.
void CaptionInfoTest::broadcastRefused()
{
    testing::LinkRig rig;
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(rig.ctx, QStringLiteral("255"));
    QVERIFY(!result.shown);
    QVERIFY(!result.hideWindow);
    QCOMPARE(rig.dialogs.texts(), QStringList{devices::kNotForBroadcastText});
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(rig.ports.created.isEmpty());
    QVERIFY(rig.prompts.shown.isEmpty());
}

// An empty address has its own message and, like the broadcast address, stops before a port is
// created.
void CaptionInfoTest::emptyAddressBox()
{
    testing::LinkRig rig;
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(rig.ctx, QString());
    QVERIFY(!result.shown);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("还没有填写指定地址码，请先在地址框中填写设备地址码！")});
    QVERIFY(rig.ports.created.isEmpty());
}

// Errors come back inside the returned text, behind the address prefix, and not through a dialog
// as with the caption information.
void CaptionInfoTest::glyphExchange_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<bool>("backToBack");
    QTest::addColumn<QString>("result");
    QTest::newRow("characters, paused") << 7 << hex("01 20 00 05") << hex("B0 A1 FF B0 A2") << false
        << QStringLiteral("(地址码 7 的设备)  字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿");
    QTest::newRow("characters, back to back") << 7 << hex("01 20 00 05") << hex("B0 A1 FF B0 A2") << true
        << QStringLiteral("(地址码 7 的设备)  字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿");
    QTest::newRow("picture") << 255 << hex("00 04 00 30") << QByteArray() << false
        << QStringLiteral("(地址码 255 的设备)  图形格式：32 x 48  总字节数：192");
    QTest::newRow("nothing held") << 3 << hex("00 00 00 00") << QByteArray() << false
        << QStringLiteral("(地址码 3 的设备)  无静止字幕！");
    QTest::newRow("silent") << 3 << QByteArray() << QByteArray() << false
        << QStringLiteral("(地址码 3 的设备)  通信错误！");
    QTest::newRow("characters announced, none came") << 3 << hex("01 30 00 04") << QByteArray() << false
        << QStringLiteral("(地址码 3 的设备)  通信错误！");
    // The same header alone is accepted in the picture row. One byte behind it turns the answer
    // into an error, because a picture header announces no code bytes to follow.
    QTest::newRow("picture header with bytes behind it") << 3 << hex("00 04 00 30") << hex("00") << true
        << QStringLiteral("(地址码 3 的设备)  通信错误！");
}

void CaptionInfoTest::glyphExchange()
{
    QFETCH(int, address);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, codes);
    QFETCH(bool, backToBack);
    QFETCH(QString, result);
    testing::LinkRig rig;
    rig.ports.setup = [&](testing::FakeSerialPort &port) {
        port.onWrite = [&, p = &port](const QByteArray &) {
            if (backToBack) {
                p->receive(header + codes);
            } else {
                // The times run from the write: the header after 2.5 s, the codes another 2.5 s
                // later. The exchange has to wait at least that long for each part. Without codes
                // nothing more is scheduled and the wait runs out.
                p->scheduleReply(rig.clock.nowMs() + 2500, header);
                if (!codes.isEmpty())
                    p->scheduleReply(rig.clock.nowMs() + 5000, codes);
            }
        };
    };
    QCOMPARE(devices::Get_JzZm(rig.ctx, quint8(address)), result);
    // The address is the third byte of the question, so 255 goes out as FF. The bytes around it
    // are the same for all rows.
    QCOMPARE(rig.port().written(), hex("5A 5B") + QByteArray(1, char(address)) + hex("90 55 09"));
    QVERIFY(!rig.link.isOpen());
    QVERIFY(rig.dialogs.messages.isEmpty());
    const devices::TextWindowRequest window = devices::StaticGlyphWindow(result);
    QCOMPARE(window.title, QStringLiteral("获得指定地址的静止字幕信息"));
    QCOMPARE((QList<int>{window.boxHeight, window.boxWidth, window.windowWidth, window.windowHeight}),
             (QList<int>{3600, 5600, 5600, 4000}));
}

// The moc output is included after the class because it needs the full definition; a Q_OBJECT
// class inside a .cpp file gets its meta-object code this way.
QTEST_MAIN(CaptionInfoTest)
#include "test_caption_info.moc"
