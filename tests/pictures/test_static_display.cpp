/*
 * Table-driven tests for the functions that turn the display boxes' texts into values for a send.
 * Two stages are covered. The change checks judge a text while it is being typed and let
 * half-finished input pass, whereas ReadDisplayParameters judges the finished texts and gives
 * either parameters or a message. The stages differ on purpose in what they accept, so a change to
 * one needs a look at the other's rows. The tests share no state, and none needs another to run
 * before it.
 */
#include "pictures/static_display.h"

#include <QtTest>

using namespace pictures;

// QTest::addColumn and QFETCH need a metatype for each column type, and a type outside Qt's
// built-in ones has to be declared. The macro must stand at global scope, before the first use.
Q_DECLARE_METATYPE(std::optional<BoxRefusal>)

namespace {
using Check = std::optional<BoxRefusal> (*)(const QString &);
// An empty optional is how a check says that it accepts the text.
const std::optional<BoxRefusal> kPasses;
} // namespace
// Declared after the unnamed namespace closes, because the macro specialises a Qt template that
// lives at global scope.
Q_DECLARE_METATYPE(Check)

class StaticDisplayTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot with the suffix _data is not a test itself
    // but fills the table for the slot of the same name, so both must be renamed together.
    void lists();
    void colourByte_data();
    void colourByte();
    void changeChecks_data();
    void changeChecks();
    void defaultsToSend();
    void valuesToSend_data();
    void valuesToSend();
    void refusedToSend_data();
    void refusedToSend();
    void greyAdjustValue_data();
    void greyAdjustValue();
};

void StaticDisplayTest::greyAdjustValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");   // -1000: nothing
    // An empty text or a lone sign counts as 0, so starting to type a negative number is not an
    // error.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("lone minus") << "-" << 0;
    QTest::newRow("lone plus") << "+" << 0;
    QTest::newRow("50") << "50" << 50;
    QTest::newRow("-650") << "-650" << -650;
    // 650 is the last value accepted; 651 gives no value at all and is not clamped to 650.
    QTest::newRow("650") << "650" << 650;
    QTest::newRow("651") << "651" << -1000;
    QTest::newRow("letters") << "a" << -1000;
}

void StaticDisplayTest::greyAdjustValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // -1000 can stand for "nothing" because it lies outside -650 to 650 and so can't be mistaken
    // for a real result.
    QCOMPARE(GreyAdjustValue(text).value_or(-1000), value);
    // The same value a send takes.
    DisplayParameterTexts texts;
    texts.greyAdjust = text;
    // The other texts keep their defaults, which defaultsToSend shows to be accepted, so a refusal
    // here can only come from the grey text.
    const DisplayParametersResult read = ReadDisplayParameters(texts);
    QCOMPARE(read.parameters ? read.parameters->greyAdjust : -1000, value);
}

void StaticDisplayTest::lists()
{
    const QStringList brightness = BrightnessItems();
    QCOMPARE(brightness.size(), 10);
    // The indexes count from 0 while the labels count from 1: index 4 is the item labelled 5. The
    // colour depends on the index, so the order of both lists matters.
    QCOMPARE(brightness.at(kDefaultBrightness), QStringLiteral("⒉字符较亮"));
    QCOMPARE(brightness.at(4), QStringLiteral("⒌浅黄黑背景"));
    QCOMPARE(brightness.last(), QStringLiteral("⒑深黄无背景"));
    const QStringList background = BackgroundItems();
    QCOMPARE(background.size(), 17);
    QCOMPARE(background.first(), QStringLiteral("⒈蓝透明背景A"));
    QCOMPARE(background.at(kDefaultBackground), QStringLiteral("⒘无背景全透明"));
}

void StaticDisplayTest::colourByte_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("colour");   // -1: none
    // For brightness 0 to 3 the byte is brightness * 32 + background: 1 and 16 give 48, 2 and 12
    // give 76, 3 and 16 give 112.
    QTest::newRow("brightest, blue A") << 0 << 0 << 0;
    QTest::newRow("bright, no background") << 1 << 16 << 48;
    QTest::newRow("darker, blue cover") << 2 << 12 << 76;
    QTest::newRow("darkest, no background") << 3 << 16 << 112;
    // From brightness 4 on the item names its own background, so the byte is fixed: 109 comes back
    // for background 3 and for 16 alike.
    QTest::newRow("light yellow on black") << 4 << 3 << 109;
    QTest::newRow("light yellow on black ignores the background") << 4 << 16 << 109;
    QTest::newRow("dark yellow on black") << 5 << 0 << 77;
    QTest::newRow("light yellow on green") << 6 << 0 << 113;
    QTest::newRow("dark yellow on green") << 7 << 0 << 81;
    QTest::newRow("light yellow, no background") << 8 << 0 << 114;
    QTest::newRow("dark yellow, no background") << 9 << 0 << 82;
    // -1 is the index of a list with nothing chosen. It gives no colour, just as an index one past
    // the end does (17 of 17 backgrounds, 10 of 10 brightnesses).
    QTest::newRow("no brightness chosen") << -1 << 16 << -1;
    QTest::newRow("no background chosen") << 1 << -1 << -1;
    QTest::newRow("off the background list") << 1 << 17 << -1;
    QTest::newRow("off the brightness list") << 10 << 0 << -1;
}

void StaticDisplayTest::colourByte()
{
    QFETCH(int, brightness);
    QFETCH(int, background);
    QFETCH(int, colour);
    const auto byte = StaticColourByte(brightness, background);
    // Compared before the byte is read, so that a missing value fails the row here and is never
    // dereferenced.
    QCOMPARE(byte.has_value(), colour >= 0);
    if (byte)
        QCOMPARE(int(*byte), colour);
}

void StaticDisplayTest::changeChecks_data()
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<BoxRefusal>>("refusal");
    // The variables give the stream operator the exact type Check, which must match the column's
    // type.
    const Check position = CheckVerticalPosition;
    const Check seconds = CheckDisplaySeconds;
    const Check grey = CheckGreyAdjust;
    // The first member is the message, the second the text that takes the place of the refused
    // one.
    const BoxRefusal positionNaN{"输入应为数字", "70"};
    const BoxRefusal positionHigh{"Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490", "70"};
    const BoxRefusal secondsNaN{"定时时间必须为十进制数", "0"};
    const BoxRefusal secondsHigh{"定时时间不能大于60000秒(16.6小时)", "0"};
    const BoxRefusal greyRange{"数值应在-650～650之间", ""};
    const BoxRefusal greyNaN{"输入应为-650～650之间的十进制数字", ""};

    QTest::newRow("position empty") << position << "" << kPasses;
    QTest::newRow("position 590") << position << "590" << kPasses;
    // Wrapped in an optional because the column holds optionals; a bare BoxRefusal would be a
    // different type to the table.
    QTest::newRow("position 591") << position << "591" << std::optional(positionHigh);
    QTest::newRow("position letters") << position << "1a" << std::optional(positionNaN);
    // The change check looks only at the upper limit and at whether the text is a number. A
    // negative position is refused later, in refusedToSend.
    QTest::newRow("position negative passes") << position << "-5" << kPasses;
    QTest::newRow("seconds empty") << seconds << "" << kPasses;
    QTest::newRow("seconds 60000") << seconds << "60000" << kPasses;
    QTest::newRow("seconds 60001") << seconds << "60001" << std::optional(secondsHigh);
    QTest::newRow("seconds letters") << seconds << "x" << std::optional(secondsNaN);
    QTest::newRow("grey empty") << grey << "" << kPasses;
    QTest::newRow("grey 650") << grey << "650" << kPasses;
    QTest::newRow("grey -650") << grey << "-650" << kPasses;
    QTest::newRow("grey 651") << grey << "651" << std::optional(greyRange);
    QTest::newRow("grey -651") << grey << "-651" << std::optional(greyRange);
    // A lone sign must pass, or nobody could type "-650" one key at a time.
    QTest::newRow("grey minus on its own") << grey << "-" << kPasses;
    QTest::newRow("grey plus on its own") << grey << "+" << kPasses;
    QTest::newRow("grey letters") << grey << "abc" << std::optional(greyNaN);
    QTest::newRow("grey sign and letter") << grey << "-x" << std::optional(greyNaN);
    // A digit followed by a sign passes while typing, though it is no number;
    // ReadDisplayParameters refuses the same text.
    QTest::newRow("grey digit and number") << grey << "1-5" << kPasses;
}

void StaticDisplayTest::changeChecks()
{
    QFETCH(Check, check);
    QFETCH(QString, text);
    QFETCH(std::optional<BoxRefusal>, refusal);
    QCOMPARE(check(text), refusal);
}

void StaticDisplayTest::defaultsToSend()
{
    const DisplayParametersResult r = ReadDisplayParameters({});
    QVERIFY(r.parameters);
    QCOMPARE(r.parameters->placement.horizontalOffset, quint8(8));
    QCOMPARE(r.parameters->placement.verticalPosition, quint16(150));
    // The default brightness has index 1 and the default background index 16, so the colour is 1 *
    // 32 + 16 = 48.
    QCOMPARE(r.parameters->placement.colour, quint8(48));
    QCOMPARE(r.parameters->displaySeconds, quint16(0));
    QCOMPARE(r.parameters->greyAdjust, 50);
}

void StaticDisplayTest::valuesToSend_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("grey");
    QTest::addColumn<int>("offsetValue");
    QTest::addColumn<int>("positionValue");
    QTest::addColumn<int>("secondsValue");
    QTest::addColumn<int>("greyValue");
    // The upper limits in one row. 60000 seconds still fits the 16-bit field, which ends at 65535.
    QTest::newRow("the largest") << "255" << "590" << "60000" << "650" << 255 << 590 << 60000 << 650;
    QTest::newRow("the smallest") << "0" << "0" << "0" << "-650" << 0 << 0 << 0 << -650;
    // Empty seconds and grey count as 0, but an empty offset or position is refused, as
    // refusedToSend shows.
    QTest::newRow("empty seconds and grey") << "8" << "150" << "" << "" << 8 << 150 << 0 << 0;
    QTest::newRow("a lone minus is no adjust") << "8" << "150" << "0" << "-" << 8 << 150 << 0 << 0;
    QTest::newRow("a lone plus is no adjust") << "8" << "150" << "0" << "+" << 8 << 150 << 0 << 0;
    // Blanks before and after a number are dropped, for all four texts.
    QTest::newRow("blanks around") << " 9 " << " 70" << "5 " << " -3" << 9 << 70 << 5 << -3;
}

void StaticDisplayTest::valuesToSend()
{
    QFETCH(QString, offset);
    QFETCH(QString, position);
    QFETCH(QString, seconds);
    QFETCH(QString, grey);
    QFETCH(int, offsetValue);
    QFETCH(int, positionValue);
    QFETCH(int, secondsValue);
    QFETCH(int, greyValue);
    DisplayParameterTexts texts;
    texts.horizontalOffset = offset;
    texts.verticalPosition = position;
    texts.displaySeconds = seconds;
    texts.greyAdjust = grey;
    const DisplayParametersResult r = ReadDisplayParameters(texts);
    // The message is printed on failure, so the log tells which text was refused.
    QVERIFY2(r.parameters, qPrintable(r.message));
    QCOMPARE(int(r.parameters->placement.horizontalOffset), offsetValue);
    QCOMPARE(int(r.parameters->placement.verticalPosition), positionValue);
    QCOMPARE(int(r.parameters->displaySeconds), secondsValue);
    QCOMPARE(r.parameters->greyAdjust, greyValue);
}

void StaticDisplayTest::refusedToSend_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("grey");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QString>("message");
    const QString offsetText = "水平偏移必须为0-255之间的整数";
    // Each row spoils one value and leaves the others good, so the message can only come from the
    // spoiled one.
    QTest::newRow("offset 256") << "256" << "150" << "0" << "50" << 1 << offsetText;
    QTest::newRow("offset -1") << "-1" << "150" << "0" << "50" << 1 << offsetText;
    QTest::newRow("offset with a fraction") << "8.5" << "150" << "0" << "50" << 1 << offsetText;
    QTest::newRow("offset empty") << "" << "150" << "0" << "50" << 1 << offsetText;
    QTest::newRow("offset letters") << "左" << "150" << "0" << "50" << 1 << offsetText;
    QTest::newRow("position empty") << "8" << "" << "0" << "50" << 1 << "垂直位移的参数不能为空";
    // Passes the change check but is stopped here, with a message of its own that the change check
    // doesn't have.
    QTest::newRow("position negative") << "8" << "-1" << "0" << "50" << 1 << "垂直位移不能为负数";
    QTest::newRow("position 591") << "8" << "591" << "0" << "50" << 1
                                  << "Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490";
    QTest::newRow("position letters") << "8" << "a" << "0" << "50" << 1 << "输入应为数字";
    QTest::newRow("seconds negative") << "8" << "150" << "-5" << "50" << 1 << "定时时间不能为负数";
    QTest::newRow("seconds 60001") << "8" << "150" << "60001" << "50" << 1
                                   << "定时时间不能大于60000秒(16.6小时)";
    QTest::newRow("grey 700") << "8" << "150" << "0" << "700" << 1 << "数值应在-650～650之间";
    QTest::newRow("grey that slipped past the check") << "8" << "150" << "0" << "1-5" << 1
                                                      << "输入应为-650～650之间的十进制数字";
    // The texts are all good here; without a brightness there is no colour byte, and that alone
    // stops the send.
    QTest::newRow("no brightness") << "8" << "150" << "0" << "50" << -1 << "请选择亮度和背景";
}

void StaticDisplayTest::refusedToSend()
{
    QFETCH(QString, offset);
    QFETCH(QString, position);
    QFETCH(QString, seconds);
    QFETCH(QString, grey);
    QFETCH(int, brightness);
    QFETCH(QString, message);
    DisplayParameterTexts texts;
    texts.horizontalOffset = offset;
    texts.verticalPosition = position;
    texts.displaySeconds = seconds;
    texts.greyAdjust = grey;
    texts.brightness = brightness;
    const DisplayParametersResult r = ReadDisplayParameters(texts);
    // A refusal leaves the parameters empty, so a caller can test them alone and then show the
    // message.
    QVERIFY(!r.parameters);
    QCOMPARE(r.message, message);
}

// The functions under test need no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(StaticDisplayTest)
#include "test_static_display.moc"
