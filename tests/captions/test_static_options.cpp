/*
 * Checks the stored and entered options of static captions: the lists, the colour byte, two text
 * file formats and the rules for number boxes. The eleven-line mode record is judged line by line,
 * so a bad line costs only its own field, while the five-line text parameter file is read in order
 * and stops at the first bad line. In both cases a field that is not taken keeps the value the
 * caller passed in, so the tests pass fallbacks that make this visible. Box texts go through
 * CheckNumberBox on entry and through the stricter NumberToSend before use.
 */
#include "captions/number_boxes.h"
#include "captions/send_mode.h"
#include "captions/static_options.h"
#include "link/command_frame.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace captions;
using testing::LinkRig;

namespace {
// The order is 255, 0, brightness, dot size, line spacing, horizontal offset, vertical position,
// -1, -1, background, bold. There is no line break after the last line, and the reader insists on
// exactly eleven lines.
const QString kRecord = QStringLiteral("255\r\n0\r\n2\r\n48\r\n7\r\n12\r\n590\r\n-1\r\n-1\r\n6\r\n1");
StaticOptionValues recordValues()
{
    StaticOptionValues v;
    v.brightness = 2;
    v.dotSize = QStringLiteral("48");
    v.lineSpacing = 7;
    v.horizontalOffset = 12;
    v.verticalPosition = QStringLiteral("590");
    v.background = 6;
    v.bold = true;
    return v;
}
// Differs from recordValues() in every field, bold included through its default, so a comparison
// shows for each field whether it came from the record or from the fallback.
StaticOptionValues otherValues()
{
    StaticOptionValues v;
    v.brightness = 1;
    v.dotSize = QStringLiteral("24");
    v.lineSpacing = 2;
    v.horizontalOffset = 40;
    v.verticalPosition = QStringLiteral("100");
    v.background = 3;
    return v;
}
} // namespace

// QtTest carries row values in QVariant, so a column of this type needs it known to the meta type
// system. The macro specialises a global Qt template and must stay outside the namespaces.
Q_DECLARE_METATYPE(captions::StaticOptionValues)

class StaticOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void textParamsRoundTrip();
    void textParamsDamaged_data();
    void textParamsDamaged();
    void lists();
    void brightnessBackgroundByte_data();
    void brightnessBackgroundByte();
    void recordIsElevenLines();
    void recordReadsBack();
    void damagedRecord_data();
    void damagedRecord();
    void loadFromModeFile();
    void entryChecks_data();
    void entryChecks();
    void numberToSend_data();
    void numberToSend();
    void staticSecondsCheck_data();
    void staticSecondsCheck();
};

void StaticOptionsTest::staticSecondsCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default") << "10" << true;
    // Inner spaces are dropped as well as outer ones, so this counts as 10. A text with nothing
    // left after that is refused with the same message as letters.
    QTest::newRow("spaces removed") << " 1 0 " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("letters") << "1a" << false;
}

void StaticOptionsTest::staticSecondsCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // An empty optional means accepted; a refusal carries the message to show.
    const std::optional<QString> expected =
        accepted ? std::nullopt : std::optional(QStringLiteral("必须为十进制数字"));
    QCOMPARE(CheckStaticSeconds(text), expected);
    QCOMPARE(kDefaultStaticSeconds, QStringLiteral("10"));
}

void StaticOptionsTest::lists()
{
    // The entries run from 0, so the last valid indices are 16 and 72. The damaged file rows use
    // 17 and 73 to step just past them.
    QCOMPARE(LineSpacingItems().size(), 17);
    QCOMPARE(LineSpacingItems().first(), QStringLiteral("0"));
    QCOMPARE(LineSpacingItems().last(), QStringLiteral("16"));
    QCOMPARE(HorizontalOffsetItems().size(), 73);
    QCOMPARE(HorizontalOffsetItems().last(), QStringLiteral("72"));
    QCOMPARE(BrightnessItems(), (QStringList{"⒈字符最亮", "⒉字符较亮", "⒊字符较暗", "⒋字符最暗"}));
    QCOMPARE(BackgroundItems(), (QStringList{"⒈灰透明背景A", "⒉灰透明背景B", "⒊灰透明背景C",
                                             "⒋灰透明背景D", "⒌黑背景覆盖", "⒍灰背景覆盖",
                                             "⒎无背景全透明"}));
}

void StaticOptionsTest::brightnessBackgroundByte_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("byte");
    QTest::newRow("brightest, grey A") << 0 << 0 << 0x00;
    // Brightness fills the bits above the low five and background the low ones: 2 * 32 + 6 = 70,
    // which is 0x46. Likewise 3 * 32 + 6 = 102 and 1 * 32 + 4 = 36.
    QTest::newRow("darker, fully transparent") << 2 << 6 << 0x46;
    QTest::newRow("darkest, fully transparent") << 3 << 6 << 102;
    QTest::newRow("brighter, black") << 1 << 4 << 36;
}

void StaticOptionsTest::brightnessBackgroundByte()
{
    QFETCH(int, brightness);
    QFETCH(int, background);
    QFETCH(int, byte);
    QCOMPARE(int(devlink::ColourByte(brightness, background)), byte);
}

void StaticOptionsTest::recordIsElevenLines()
{
    QCOMPARE(BuildStaticOptionsRecord(recordValues()), kRecord);
    // Default options write the same 255, 0, -1 and -1 as kRecord, so those four lines do not
    // depend on the options compared here.
    QCOMPARE(BuildStaticOptionsRecord(StaticOptionValues{}),
             QStringLiteral("255\r\n0\r\n0\r\n32\r\n5\r\n3\r\n150\r\n-1\r\n-1\r\n6\r\n0"));
}

void StaticOptionsTest::recordReadsBack()
{
    QCOMPARE(ReadStaticOptionsRecord(kRecord.split("\r\n"), otherValues()), recordValues());
}

void StaticOptionsTest::damagedRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<StaticOptionValues>("expected");
    // section() includes both ends, so 0 to 9 keeps ten lines and drops the bold flag. With a
    // wrong line count nothing is taken, not even the lines that are valid.
    QTest::newRow("10 lines change nothing") << kRecord.section("\r\n", 0, 9) << otherValues();
    QTest::newRow("12 lines change nothing") << kRecord + "\r\n0" << otherValues();

    StaticOptionValues v = recordValues();
    v.brightness = otherValues().brightness;
    // replace() changes the string in place, hence the copy of the constant. The neighbouring line
    // is part of the pattern so that only the intended line matches, since a bare 2 also occurs in
    // 255 and 12.
    QTest::newRow("brightness not a number") << QString(kRecord).replace("0\r\n2\r\n", "0\r\nx\r\n") << v;
    v = recordValues();
    v.lineSpacing = otherValues().lineSpacing;
    QTest::newRow("spacing past its list") << QString(kRecord).replace("48\r\n7\r\n", "48\r\n17\r\n") << v;
    v = recordValues();
    v.background = otherValues().background;
    QTest::newRow("background negative") << QString(kRecord).replace("-1\r\n6\r\n", "-1\r\n-3\r\n") << v;
    v = recordValues();
    v.verticalPosition = otherValues().verticalPosition;
    QTest::newRow("vertical position too large")
        << QString(kRecord).replace("590", "591") << v;
    v = recordValues();
    v.dotSize = otherValues().dotSize;
    // The line breaks on both sides make the pattern match a whole line. 365 is one above the
    // largest dot size that the entry check accepts.
    QTest::newRow("dot size too large") << QString(kRecord).replace("\r\n48\r\n", "\r\n365\r\n") << v;
    v = recordValues();
    v.bold = otherValues().bold;
    QTest::newRow("bold flag 2") << kRecord.left(kRecord.size() - 1) + "2" << v;
}

void StaticOptionsTest::damagedRecord()
{
    QFETCH(QString, record);
    QFETCH(StaticOptionValues, expected);
    QCOMPARE(ReadStaticOptionsRecord(record.split("\r\n"), otherValues()), expected);
}

void StaticOptionsTest::loadFromModeFile()
{
    testing::LinkRig rig;
    rig.settings.ensureFolder();
    rig.settings.writeFile("JZ_ZKXIA_CS.TXT", kRecord);   // names match without regard to case
    QCOMPARE(LoadStaticOptions(rig.settings, StaticSmall, otherValues()), recordValues());
    // Only the small static mode finds the file just written. The other two modes must not pick it
    // up and so return the fallback whole.
    QCOMPARE(LoadStaticOptions(rig.settings, StaticLarge, otherValues()), otherValues());
    QCOMPARE(LoadStaticOptions(rig.settings, ScrollLarge, otherValues()), otherValues());
}

void StaticOptionsTest::entryChecks_data()
{
    QTest::addColumn<int>("box");   // 0 Text18, 1 Text21, 2 Text19, 3 Text17
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty: accepted
    const QString notNumber = QStringLiteral("输入应为数字");
    const QString verticalTooLarge = QStringLiteral(
        "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490");
    QTest::newRow("seconds empty") << 0 << "" << "";
    QTest::newRow("seconds 60000") << 0 << "60000" << "";
    QTest::newRow("seconds 60001") << 0 << "60001" << "定时时间不能大于60000秒(16.6小时)";
    QTest::newRow("seconds letters") << 0 << "5s" << "定时时间必须为十进制数";
    // The entry check looks only at the upper limit and at whether the text is a number. Empty and
    // negative texts pass it, and NumberToSend refuses them later.
    QTest::newRow("seconds negative pass the check") << 0 << "-5" << "";
    QTest::newRow("position 590") << 1 << "590" << "";
    QTest::newRow("position 591") << 1 << "591" << verticalTooLarge;
    // Rounding comes before the limit check, so 590.4 becomes 590 and is accepted.
    QTest::newRow("position 590.4 rounds to 590") << 1 << "590.4" << "";
    QTest::newRow("position letters") << 1 << "abc" << notNumber;
    QTest::newRow("dot size 364") << 2 << "364" << "";
    QTest::newRow("dot size 365") << 2 << "365"
                                  << "字符原形最大点阵不能超过360*360，最大像素不能超过133120";
    QTest::newRow("pause 60001") << 3 << "60001" << "循环间隔时间不能大于60000秒(16.6小时)";
    QTest::newRow("pause letters") << 3 << "x" << "循环间隔时间必须为0-60000的十进制数";
}

void StaticOptionsTest::entryChecks()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The order must match the box numbers in the data rows, as the column is used directly as the
    // index.
    const NumberBoxRule *rules[] = {&AutoCloseSecondsRule(), &VerticalPositionRule(), &DotSizeRule(),
                                    &PauseSecondsRule()};
    QCOMPARE(CheckNumberBox(*rules[box], text).value_or(QString()), message);
    // Every reset text passes its own check.
    QVERIFY(!CheckNumberBox(*rules[box], rules[box]->resetText));
}

void StaticOptionsTest::numberToSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");   // -1: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << "590" << 590 << "";
    QTest::newRow("blanks around") << " 70 " << 70 << "";
    // The value handed on is the rounded one: 12.6 gives 13.
    QTest::newRow("fraction rounds") << "12.6" << 13 << "";
    QTest::newRow("empty refused") << "" << -1 << "empty";
    QTest::newRow("negative refused") << "-1" << -1 << "negative";
    QTest::newRow("too large refused") << "591" << -1
                                       << "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490";
}

void StaticOptionsTest::numberToSend()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, message);
    // The caller supplies the texts for empty and negative input, while the message for a value
    // above the limit comes from the rule itself.
    const BoxValue v = NumberToSend(VerticalPositionRule(), text, "empty", "negative");
    // -1 can stand for a refusal because negative numbers are never returned as a value.
    QCOMPARE(v.value.value_or(-1), value);
    QCOMPARE(v.message, message);
}

void StaticOptionsTest::textParamsRoundTrip()
{
    LinkRig rig;
    // The file has no line for dot size or bold. Both stay at their defaults here, otherwise the
    // final comparison with p would fail.
    StaticOptionValues p;
    p.lineSpacing = 16;
    p.horizontalOffset = 72;
    p.verticalPosition = "590";
    p.brightness = 3;
    p.background = 0;
    QVERIFY(WriteStaticTextParams(rig.settings, p));
    QCOMPARE(rig.file("jz_char_cs.txt"), QStringLiteral("16\r\n72\r\n590\r\n3\r\n0"));
    QCOMPARE(ReadStaticTextParams(rig.settings, StaticOptionValues{}), p);
}

void StaticOptionsTest::textParamsDamaged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lineSpacing");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("background");
    QTest::newRow("leading zeros") << QByteArray("1\r\n2\r\n0150\r\n3\r\n4") << 1 << 2 << "150" << 3 << 4;
    // Fewer lines than needed means nothing is read, although 1, 2 and 300 would each be valid.
    QTest::newRow("three lines only") << QByteArray("1\r\n2\r\n300") << 5 << 3 << "150" << 0 << 6;
    // The spacing 1 is taken, then 73 exceeds 72 and reading stops, so the valid 300, 3 and 4
    // after it are ignored and the defaults stay.
    QTest::newRow("offset out of range") << QByteArray("1\r\n73\r\n300\r\n3\r\n4") << 1 << 3 << "150" << 0 << 6;
    QTest::newRow("not a number") << QByteArray("x\r\n2\r\n300\r\n3\r\n4") << 5 << 3 << "150" << 0 << 6;
    QTest::newRow("negative index") << QByteArray("-1\r\n2") << 5 << 3 << "150" << 0 << 6;
    // The first four values are already taken when the background fails, so only that one keeps
    // its default 6.
    QTest::newRow("background 7 of 0..6") << QByteArray("1\r\n2\r\n9\r\n3\r\n7") << 1 << 2 << "9" << 3 << 6;
}

void StaticOptionsTest::textParamsDamaged()
{
    LinkRig rig;
    QFETCH(QByteArray, file);
    QFETCH(int, lineSpacing);
    QFETCH(int, offset);
    QFETCH(QString, position);
    QFETCH(int, brightness);
    QFETCH(int, background);
    rig.settings.ensureFolder();
    // Writes the bytes straight to disk so the reader meets exactly what the row holds. The folder
    // must exist first because QFile does not create it, and close() flushes the data before the
    // read.
    QFile f(QDir(rig.settings.folder()).filePath("jz_char_cs.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const StaticOptionValues p = ReadStaticTextParams(rig.settings, StaticOptionValues{});
    QCOMPARE(p.lineSpacing, lineSpacing);
    QCOMPARE(p.horizontalOffset, offset);
    QCOMPARE(p.verticalPosition, position);
    QCOMPARE(p.brightness, brightness);
    QCOMPARE(p.background, background);
}

QTEST_GUILESS_MAIN(StaticOptionsTest)
#include "test_static_options.moc"
