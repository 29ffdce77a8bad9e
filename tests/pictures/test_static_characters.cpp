/*
 * Checks how a logo text becomes a bitmap and how that bitmap, or a change of display parameters
 * alone, goes out over a serial link. The first tests call the text and size functions directly;
 * the later ones run a whole download or display change on a LinkRig, whose trace puts prompts,
 * pauses, port calls and messages in one ordered list. Comparing that list exactly fixes the order
 * of the steps as well as their content. Refusals are told apart by how far the trace got: before
 * the prompt, after rendering, or with the port already in use. The last tests tie the bits
 * rendered without a link to the bytes sent with one.
 */
#include "pictures/static_characters.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace pictures;
using namespace testing;

namespace {

const QString kSong = QStringLiteral("AR PL UMing CN");

// Keeps the write events in the order sent and drops the 6 characters of "write ", leaving one hex
// string per write. How data is divided into writes therefore counts in the comparisons, not just
// the joined bytes.
QStringList writesAsHex(LinkRig &rig)
{
    QStringList out;
    for (const QString &e : rig.trace.matching("write "))
        out << e.mid(6);
    return out;
}

// An empty text at dot size 8 renders as one white 16 x 8 cell: a logo whose
// bytes do not depend on the fonts installed.
LogoTextControls blankLogo()
{
    LogoTextControls c;
    c.dotSize = QStringLiteral("8");
    return c;
}

// Without further arguments this sends with the default parameter texts to address 255 and no
// queue. The address becomes the third header byte, FF here.
CharacterDownloadResult download(LinkRig &rig, const LogoTextControls &controls,
                                 const DisplayParameterTexts &texts = {},
                                 const devlink::Destination &to = {255, {}})
{
    return DownloadCharacters(rig.ctx, {controls, texts, ChoiceFor(to)});
}

const QStringList kOpen{"baud 115200", "open /dev/fake1", "pause 5"};
const QStringList kDoneAndClose{"flash 操作完成 2000", "pause 2000", "pause 100", "close", "pause 5"};
// Sixteen bytes, so with no queue the bitmap starts at byte 16 of the stream. Two-byte values go
// high byte first: 0008 is the height 8 and 0096 the position 150.
const QString kBlankHeader = QStringLiteral("5A5BFF88020008080096300000000000");
// 2 bytes a row × 8 rows = 16 bytes; white dots are 0 bits.
const QString kBlankBitmap = QStringLiteral("00").repeated(16);

} // namespace

class StaticCharactersTest : public QObject {
    Q_OBJECT
private slots:
    void fullWidth();
    void verticalText_data();
    void verticalText();
    void horizontalRestoresTheSavedText();
    void openingWhileVerticalSavesTheVerticalText();
    void editCopiesIntoTheRenderSource();
    void dotSizeCheck_data();
    void dotSizeCheck();
    void dotSizeRead_data();
    void dotSizeRead();
    void logoSizeLimits_data();
    void logoSizeLimits();
    void frameSequence();
    void frameToQueueAndAddress_data();
    void frameToQueueAndAddress();
    void renderingControlsShapeTheLogo_data();
    void renderingControlsShapeTheLogo();
    void shiftEntryMovesTheText_data();
    void shiftEntryMovesTheText();
    void greyAdjustEmptyBoxBecomesZero();
    void heightLimitAtItsEdge_data();
    void heightLimitAtItsEdge();
    void renderedLogoRefusedKeepsThePortClosed_data();
    void renderedLogoRefusedKeepsThePortClosed();
    void controlRefusedBeforeAnything_data();
    void controlRefusedBeforeAnything();
    void emptyQueueHidesThePromptFirst();
    void downloadPortFaultShownOnce_data();
    void downloadPortFaultShownOnce();
    void displayChangeSequence();
    void displayChangeToQueue();
    void displayChangeEmptyQueue();
    void displayChangeParameterRefused();
    void displayChangePortFaultShownOnce_data();
    void displayChangePortFaultShownOnce();
    void logoBitsAreTheBitmapSent_data();
    void logoBitsAreTheBitmapSent();
    void logoBitsTellWhyNothingGoesOut_data();
    void logoBitsTellWhyNothingGoesOut();
};

// Printable ASCII moves up by FEE0 hex, so A (0041) becomes FF21. The space does not follow that
// rule and becomes the ideographic space 3000. Characters outside ASCII stay as they are.
void StaticCharactersTest::fullWidth()
{
    QCOMPARE(FullWidth(QStringLiteral("A b~ !中")), QStringLiteral("Ａ　ｂ～　！中"));
}

// Each line becomes a column, with the last line leftmost, and shorter lines are padded at the
// end. For "ABC", "D", "EF" the padded lines read downwards in the order EF, D, ABC, which gives
// the rows "EDA", "F B" and "  C". Width is decided line by line: "中1" holds a double-byte
// character, so its 1 and its padding become full-width, while "ABC" beside it stays half-width.
void StaticCharactersTest::verticalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("vertical");
    QTest::newRow("AB over 中文") << "AB\r\n中文" << "中A\r\n文B";
    QTest::newRow("short lines padded") << "ABC\r\nD\r\nEF" << "EDA\r\nF B\r\n  C";
    QTest::newRow("single-byte line stays half-width") << "A\r\n中文" << "中A\r\n文 ";
    QTest::newRow("double-byte line full-width, padding too")
        << "中1\r\nABC" << "A中\r\nB１\r\nC　";
    QTest::newRow("trailing line break: an empty last line") << "台标\r\n" << " 台\r\n 标";
    QTest::newRow("one line becomes a column") << "AB" << "A\r\nB";
    QTest::newRow("lone LF splits too") << "AB\n中文" << "中A\r\n文B";
    QTest::newRow("empty text") << "" << "";
}

void StaticCharactersTest::verticalText()
{
    QFETCH(QString, text);
    QFETCH(QString, vertical);
    QCOMPARE(VerticalLogoText(text), vertical);
}

// Going back to horizontal takes the text saved at opening and does not turn the columns round
// again. Undoing the turn could not tell padding from spaces that were typed. The first two fields
// change together in both directions.
void StaticCharactersTest::horizontalRestoresTheSavedText()
{
    const LogoTextState opened = OpenLogoText({QStringLiteral("AB\r\n中文"), {}, {}, false});
    const LogoTextState vertical = ArrangeVertically(opened);
    QCOMPARE(vertical, (LogoTextState{QStringLiteral("中A\r\n文B"), QStringLiteral("中A\r\n文B"),
                                      QStringLiteral("AB\r\n中文"), true}));
    QCOMPARE(ArrangeHorizontally(vertical),
             (LogoTextState{QStringLiteral("AB\r\n中文"), QStringLiteral("AB\r\n中文"),
                            QStringLiteral("AB\r\n中文"), false}));
}

// Opening saves whatever text is current, whichever way it is arranged. "AB" made vertical and
// then reopened is saved as "A\r\nB", so the horizontal arrangement returns that and "AB" is gone.
void StaticCharactersTest::openingWhileVerticalSavesTheVerticalText()
{
    const LogoTextState vertical = ArrangeVertically(OpenLogoText({QStringLiteral("AB"), {}, {}, false}));
    const LogoTextState reopened = OpenLogoText(vertical);
    QCOMPARE(reopened.savedHorizontal, QStringLiteral("A\r\nB"));
    QCOMPARE(ArrangeHorizontally(reopened).text, QStringLiteral("A\r\nB"));
}

// An edit changes the first two fields and leaves the saved text as it was at opening.
void StaticCharactersTest::editCopiesIntoTheRenderSource()
{
    const LogoTextState edited =
        EditLogoText(OpenLogoText({QStringLiteral("台标"), {}, {}, false}), QStringLiteral("新台标"));
    QCOMPARE(edited, (LogoTextState{QStringLiteral("新台标"), QStringLiteral("新台标"),
                                    QStringLiteral("台标"), false}));
}

// The limit is on the square of the number: 514 × 514 = 264196 fits within 265216, 515 × 515 =
// 265225 does not. Squaring also catches -515. An empty box passes here, because it is a normal
// state while typing; ReadDotSize refuses it later.
void StaticCharactersTest::dotSizeCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty: accepted
    const QString tooLarge = QStringLiteral("字符原形最大点阵不能超过512*512，最大像素不能超过265216");
    QTest::newRow("default") << "32" << "";
    QTest::newRow("empty while typing") << "" << "";
    QTest::newRow("514") << "514" << "";
    QTest::newRow("515") << "515" << tooLarge;
    QTest::newRow("-515 squared too") << "-515" << tooLarge;
    QTest::newRow("fraction") << "24.5" << "";
    QTest::newRow("letters") << "3a" << "输入应为数字";
}

void StaticCharactersTest::dotSizeCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // A refusal comes with the replacement text 32, whatever was typed.
    const std::optional<BoxRefusal> expected =
        message.isEmpty() ? std::nullopt
                          : std::optional(BoxRefusal{message, QStringLiteral("32")});
    QCOMPARE(CheckDotSize(text), expected);
}

// This is the stricter reading used for a download: empty, blank, zero and negative entries are
// refused, each with its reason. The range is tested on the whole number, so 0.4 fails as 0, and
// 24.5 gives 24, not 25.
void StaticCharactersTest::dotSizeRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");          // 0: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("32") << "32" << 32 << "";
    QTest::newRow("514") << "514" << 514 << "";
    QTest::newRow("fraction rounded") << "24.5" << 24 << "";
    QTest::newRow("empty") << "" << 0 << "请输入字符点阵";
    QTest::newRow("blank") << "  " << 0 << "请输入字符点阵";
    QTest::newRow("zero") << "0" << 0 << "字符点阵必须大于0";
    QTest::newRow("rounds to zero") << "0.4" << 0 << "字符点阵必须大于0";
    QTest::newRow("negative") << "-3" << 0 << "字符点阵必须大于0";
    QTest::newRow("515") << "515" << 0
                         << "字符原形最大点阵不能超过512*512，最大像素不能超过265216";
    QTest::newRow("letters") << "x" << 0 << "输入应为数字";
}

void StaticCharactersTest::dotSizeRead()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QString, message);
    const DotSizeResult r = ReadDotSize(text);
    // A refused size has no value and reads as 0 here. That cannot be mistaken for a result, since
    // 0 is itself refused.
    QCOMPARE(r.dotSize.value_or(0), size);
    QCOMPARE(r.message, message);
}

// The checks run in the order width, height, pixels, and the first one broken names the message.
// 912 x 561 breaks all three and reports the width; 880 x 561 has 493680 pixels but reports the
// height. 896 × 296 is exactly 265216 and still fits, while one more line makes 266112.
void StaticCharactersTest::logoSizeLimits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");   // empty: accepted
    const QString wide = QStringLiteral("单行字符转换成图片后宽度太大，不能大于896像素");
    const QString high = QStringLiteral("字符转换成图片后图片的高度不能大于560线");
    const QString pixels =
        QStringLiteral("字符转换成图片后图片太大了，图片的最大像素不能大于265216像素");
    QTest::newRow("896 wide") << QSize(896, 32) << "";
    QTest::newRow("912 wide, the next trimmed width") << QSize(912, 32) << wide;
    QTest::newRow("560 lines") << QSize(16, 560) << "";
    QTest::newRow("561 lines") << QSize(16, 561) << high;
    QTest::newRow("width before height") << QSize(912, 561) << wide;
    QTest::newRow("height before pixels") << QSize(880, 561) << high;
    QTest::newRow("896 x 296") << QSize(896, 296) << "";
    QTest::newRow("896 x 297") << QSize(896, 297) << pixels;
}

void StaticCharactersTest::logoSizeLimits()
{
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QCOMPARE(CheckLogoSize(size).value_or(QString()), message);
}

// The prompt is shown twice: once before rendering and once after the logo has passed its size
// check. A logo refused in between leaves a single show event. The completion flash comes while
// the port is still open, unlike in a display change.
void StaticCharactersTest::frameSequence()
{
    LinkRig rig;
    const CharacterDownloadResult r = download(rig, blankLogo());
    QVERIFY(r.sent);
    QCOMPARE(r.greyAdjustText, QStringLiteral("50"));
    // 2 bytes a row, 8 lines, offset 8, position 150, colour 48; 20 ms
    // between the header and the bitmap.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "show 正在发送 …"}) + kOpen
                 + QStringList({"pause 2", "write " + kBlankHeader, "pause 2", "pause 20",
                                "pause 2", "write " + kBlankBitmap, "pause 2"})
                 + kDoneAndClose);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.port().isOpen());
}

// A queue travels in the same write as the header: byte 12 holds its length, 03, and the three
// queue bytes follow the 16 fixed ones. Without a queue that byte is 0 and the write ends after 16
// bytes.
void StaticCharactersTest::frameToQueueAndAddress_data()
{
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("header");
    QTest::newRow("one address") << QByteArray() << 7 << "5A5B0788020008080096300000000000";
    QTest::newRow("queue") << QByteArray::fromHex("030AC8") << 255
                           << "5A5BFF88020008080096300003000000030AC8";
}

void StaticCharactersTest::frameToQueueAndAddress()
{
    QFETCH(QByteArray, queue);
    QFETCH(int, address);
    QFETCH(QString, header);
    LinkRig rig;
    QVERIFY(download(rig, blankLogo(), {}, devlink::Destination{quint8(address), queue}).sent);
    QCOMPARE(writesAsHex(rig), QStringList({header, kBlankBitmap}));
}

// Worked heights: (8 + 5) × 1 - 5 = 8, so spacing drops out for one line; (8 + 5) × 2 - 5 = 21, or
// 15 hex; 8 + 60 = 68, or 44 hex; (10 + 16) × 3 - 16 = 62, or 3E hex. Empty lines count in full,
// and the width stays at 2 bytes.
void StaticCharactersTest::renderingControlsShapeTheLogo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotSize");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("extraIndex");
    QTest::addColumn<QString>("header");
    // Height (d + s) x lines + e - s, in bytes 5 and 6.
    QTest::newRow("one line, spacing unused") << "" << "8" << 5 << 0
                                              << "5A5BFF88020008080096300000000000";
    QTest::newRow("two lines with spacing 5") << "\r\n" << "8" << 5 << 0
                                              << "5A5BFF88020015080096300000000000";
    QTest::newRow("extra height +60") << "" << "8" << 5 << 60
                                      << "5A5BFF88020044080096300000000000";
    QTest::newRow("three lines, spacing 16") << "\r\n\r\n" << "10" << 16 << 0
                                             << "5A5BFF8802003E080096300000000000";
}

void StaticCharactersTest::renderingControlsShapeTheLogo()
{
    QFETCH(QString, text);
    QFETCH(QString, dotSize);
    QFETCH(int, spacing);
    QFETCH(int, extraIndex);
    QFETCH(QString, header);
    LinkRig rig;
    LogoTextControls c;
    c.renderSource = text;
    c.dotSize = dotSize;
    c.lineSpacing = spacing;
    c.extraHeightIndex = extraIndex;
    QVERIFY(download(rig, c).sent);
    QCOMPARE(writesAsHex(rig).first(), header);
}

void StaticCharactersTest::shiftEntryMovesTheText_data()
{
    QTest::addColumn<int>("shiftIndex");
    QTest::addColumn<int>("rowsDown");
    // Entry 60 is "原形"; each entry away from it is one step of 2 pixels.
    QTest::newRow("上移1") << 59 << -2;
    QTest::newRow("下移1") << 61 << 2;
    QTest::newRow("下移3") << 63 << 6;
}

void StaticCharactersTest::shiftEntryMovesTheText()
{
    QFETCH(int, shiftIndex);
    QFETCH(int, rowsDown);
    // The bitmap sent for "中" at 32 dots: 32 rows.
    const auto bitmap = [](int index) {
        // A new rig for each rendering keeps the bytes of the two downloads apart.
        LinkRig rig;
        LogoTextControls c;
        c.renderSource = QStringLiteral("中");
        c.fontName = kSong;
        c.shiftIndex = index;
        // QVERIFY returns without a value when it fails, which a lambda returning a byte array
        // cannot do, so a failed download ends the run instead.
        if (!download(rig, c).sent)
            qFatal("not sent");
        return rig.port().written().mid(16);
    };
    const QByteArray plain = bitmap(60);
    const QByteArray moved = bitmap(shiftIndex);
    // The row length depends on the font, so it is derived from the 32 rows; the next check makes
    // sure that the division left no remainder.
    const int row = int(plain.size()) / 32;
    QCOMPARE(plain.size(), row * 32);
    QCOMPARE(moved.size(), plain.size());
    // At least one dot must be black. Two blank bitmaps would match under any shift and prove
    // nothing.
    QVERIFY(plain.count('\0') < plain.size());
    // Rows that stay inside the picture: for a shift of 6 down, 26 of 32. Row 6 of the moved
    // bitmap must then equal row 0 of the plain one, with 6 white rows above. For a shift of 2 up,
    // row 0 must equal the plain row 2.
    const int kept = (32 - std::abs(rowsDown)) * row;
    if (rowsDown > 0) {
        QCOMPARE(moved.mid(rowsDown * row), plain.left(kept));
        QCOMPARE(moved.left(rowsDown * row), QByteArray(rowsDown * row, '\0'));
    } else {
        QCOMPARE(moved.left(kept), plain.mid(-rowsDown * row));
    }
}

// An empty grey adjustment counts as 0 and the result hands back "0" as the box text. An empty
// vertical position, by contrast, is refused.
void StaticCharactersTest::greyAdjustEmptyBoxBecomesZero()
{
    LinkRig rig;
    DisplayParameterTexts texts;
    texts.greyAdjust = QString();
    const CharacterDownloadResult r = download(rig, blankLogo(), texts);
    QVERIFY(r.sent);
    QCOMPARE(r.greyAdjustText, QStringLiteral("0"));
}

void StaticCharactersTest::heightLimitAtItsEdge_data()
{
    QTest::addColumn<int>("extraIndex");
    QTest::addColumn<bool>("sent");
    // Two empty lines of 280 dots: 560 lines, one more with "+1".
    QTest::newRow("560 lines") << 0 << true;
    QTest::newRow("561 lines") << 1 << false;
}

void StaticCharactersTest::heightLimitAtItsEdge()
{
    QFETCH(int, extraIndex);
    QFETCH(bool, sent);
    LinkRig rig;
    LogoTextControls c;
    c.renderSource = QStringLiteral("\r\n");
    c.dotSize = QStringLiteral("280");
    // Spacing would add to the height of two lines, so it is set to 0 to land exactly on the
    // limit: 2 × 280 = 560, or 0230 hex.
    c.lineSpacing = 0;
    c.extraHeightIndex = extraIndex;
    QCOMPARE(download(rig, c).sent, sent);
    if (sent) {
        QCOMPARE(writesAsHex(rig).first(), QStringLiteral("5A5BFF88020230080096300000000000"));
    } else {
        QCOMPARE(rig.dialogs.messages.first().text,
                 QStringLiteral("字符转换成图片后图片的高度不能大于560线"));
    }
}

// Each row breaks one limit. 30 × 32 = 960 dots is too wide. Two characters of 400 give 800 x 400,
// allowed in both directions, but 320000 pixels. Nine line breaks make ten lines, at least 600
// dots high. The dot sizes themselves are acceptable, so the refusal can only come after
// rendering.
void StaticCharactersTest::renderedLogoRefusedKeepsThePortClosed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotSize");
    QTest::addColumn<QString>("message");
    QTest::newRow("thirty characters of 32 dots")
        << QString(30, QChar(0x4E2D)) << "32"
        << "单行字符转换成图片后宽度太大，不能大于896像素";
    QTest::newRow("two characters of 400 dots")
        << QString(2, QChar(0x4E2D)) << "400"
        << "字符转换成图片后图片太大了，图片的最大像素不能大于265216像素";
    QTest::newRow("ten empty lines of 60 dots")
        << QStringLiteral("\r\n").repeated(9) << "60"
        << "字符转换成图片后图片的高度不能大于560线";
}

void StaticCharactersTest::renderedLogoRefusedKeepsThePortClosed()
{
    QFETCH(QString, text);
    QFETCH(QString, dotSize);
    QFETCH(QString, message);
    LinkRig rig;
    LogoTextControls c;
    c.renderSource = text;
    c.dotSize = dotSize;
    c.fontName = kSong;
    QVERIFY(!download(rig, c).sent);
    // The prompt is hidden before the message appears, so it does not stay up behind it. The
    // message has no title and no icon, unlike the refusal of a control.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "hide", QStringLiteral("message |") + message}));
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::None);
    QVERIFY(rig.ports.created.isEmpty());
}

// Each row spoils one control and leaves the others valid, so the message can only come from that
// one. An index of -1 stands for text typed into a list without choosing an entry.
void StaticCharactersTest::controlRefusedBeforeAnything_data()
{
    QTest::addColumn<QString>("dotSize");
    QTest::addColumn<int>("shiftIndex");
    QTest::addColumn<int>("extraIndex");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty dot size") << "" << 60 << 0 << "8" << "请输入字符点阵";
    QTest::newRow("zero dot size") << "0" << 60 << 0 << "8" << "字符点阵必须大于0";
    QTest::newRow("dot size 515") << "515" << 60 << 0 << "8"
                                  << "字符原形最大点阵不能超过512*512，最大像素不能超过265216";
    QTest::newRow("shift typed, not chosen") << "32" << -1 << 0 << "8" << "请选择字符垂直调整";
    QTest::newRow("extra height typed") << "32" << 60 << -1 << "8" << "请选择增高";
    QTest::newRow("offset 300") << "32" << 60 << 0 << "300" << "水平偏移必须为0-255之间的整数";
}

void StaticCharactersTest::controlRefusedBeforeAnything()
{
    QFETCH(QString, dotSize);
    QFETCH(int, shiftIndex);
    QFETCH(int, extraIndex);
    QFETCH(QString, offset);
    QFETCH(QString, message);
    LinkRig rig;
    LogoTextControls c;
    c.dotSize = dotSize;
    c.shiftIndex = shiftIndex;
    c.extraHeightIndex = extraIndex;
    DisplayParameterTexts texts;
    texts.horizontalOffset = offset;
    QVERIFY(!download(rig, c, texts).sent);
    // The message is the sole event: controls are checked before the prompt is shown, so there is
    // nothing to hide.
    QCOMPARE(rig.trace.events, QStringList{QStringLiteral("message 错误|") + message});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QVERIFY(rig.ports.created.isEmpty());
}

// The queue is looked at only after rendering, which is why both show events come first. Here the
// message has the error icon although its title is empty.
void StaticCharactersTest::emptyQueueHidesThePromptFirst()
{
    LinkRig rig;
    const CharacterDownloadResult r = DownloadCharacters(rig.ctx, {blankLogo(), {}, EmptyQueueChoice()});
    QVERIFY(!r.sent);
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "show 正在发送 …", "hide",
                          QStringLiteral("message |") + devlink::kQueueEmptyText}));
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QVERIFY(rig.ports.created.isEmpty());
}

// With failAfterWrites at -1 no write fails; with 1 the first write succeeds and the next one
// fails, so the header goes out and the bitmap does not.
void StaticCharactersTest::downloadPortFaultShownOnce_data()
{
    QTest::addColumn<int>("openFault");
    QTest::addColumn<int>("failAfterWrites");
    QTest::addColumn<int>("writes");
    QTest::newRow("port busy") << int(platform::FaultPortInUse) << -1 << 0;
    QTest::newRow("gone after the header") << int(platform::FaultNone) << 1 << 1;
}

void StaticCharactersTest::downloadPortFaultShownOnce()
{
    QFETCH(int, openFault);
    QFETCH(int, failAfterWrites);
    QFETCH(int, writes);
    LinkRig rig;
    // The hook sets up the fake port when the download creates it, so it has to be assigned before
    // the call.
    rig.ports.setup = [&](FakeSerialPort &p) {
        p.openFault = openFault;
        p.failAfterWrites = failAfterWrites;
    };
    QVERIFY(!download(rig, blankLogo()).sent);
    // A single message shows that the fault is not reported again on its way up. The port must be
    // closed and the prompt hidden on this path too, and no completion flash may appear.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    QCOMPARE(rig.port().writes.size(), writes);
    QVERIFY(!rig.port().isOpen());
    QVERIFY(!rig.prompts.visible);
    QVERIFY(rig.trace.matching("flash").isEmpty());
}

void StaticCharactersTest::displayChangeSequence()
{
    LinkRig rig;
    QVERIFY(ChangeDisplayParameters(rig.ctx, {{}, ChoiceFor({255, {}})}));
    // Offset 8, position 150, colour 48, 00 01, no queue; closed before the
    // completion prompt.
    QCOMPARE(rig.trace.events,
             kOpen + QStringList({"pause 2", "write 5A5BFF8B08009630000100", "pause 2",
                                  "pause 100", "close", "pause 5", "flash 操作完成 1000",
                                  "pause 1000"}));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// 590 is 024E hex and the offset 255 fills its byte as FF. The last header byte gives the queue
// length, 03. Here the queue is a write of its own, whereas a logo header carries it along.
void StaticCharactersTest::displayChangeToQueue()
{
    LinkRig rig;
    DisplayParameterTexts texts;
    texts.horizontalOffset = QStringLiteral("255");
    texts.verticalPosition = QStringLiteral("590");
    texts.brightness = 4;   // light yellow, whatever the background
    QVERIFY(ChangeDisplayParameters(rig.ctx, {texts, ChoiceFor({255, QByteArray::fromHex("030AC8")})}));
    QCOMPARE(writesAsHex(rig), QStringList({"5A5BFF8BFF024E6D000103", "030AC8"}));
}

// A display change shows no sending prompt, so an empty queue leaves the message as the one event
// in the trace.
void StaticCharactersTest::displayChangeEmptyQueue()
{
    LinkRig rig;
    QVERIFY(!ChangeDisplayParameters(rig.ctx, {{}, EmptyQueueChoice()}));
    QCOMPARE(rig.trace.events, QStringList{QStringLiteral("message |") + devlink::kQueueEmptyText});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QVERIFY(rig.ports.created.isEmpty());
}

void StaticCharactersTest::displayChangeParameterRefused()
{
    LinkRig rig;
    DisplayParameterTexts texts;
    texts.verticalPosition = QString();
    QVERIFY(!ChangeDisplayParameters(rig.ctx, {texts, ChoiceFor({255, {}})}));
    QCOMPARE(rig.trace.events, QStringList{QStringLiteral("message 错误|垂直位移的参数不能为空")});
    QVERIFY(rig.ports.created.isEmpty());
}

void StaticCharactersTest::displayChangePortFaultShownOnce_data()
{
    QTest::addColumn<int>("openFault");
    QTest::addColumn<int>("failAfterWrites");
    QTest::addColumn<int>("writes");
    QTest::newRow("port busy") << int(platform::FaultPortInUse) << -1 << 0;
    QTest::newRow("gone before the queue") << int(platform::FaultNone) << 1 << 1;
}

// The queue is needed for the second row: it is the second write, and without it a port failing
// after one write would go unnoticed.
void StaticCharactersTest::displayChangePortFaultShownOnce()
{
    QFETCH(int, openFault);
    QFETCH(int, failAfterWrites);
    QFETCH(int, writes);
    LinkRig rig;
    rig.ports.setup = [&](FakeSerialPort &p) {
        p.openFault = openFault;
        p.failAfterWrites = failAfterWrites;
    };
    QVERIFY(!ChangeDisplayParameters(rig.ctx, {{}, ChoiceFor({255, QByteArray::fromHex("030AC8")})}));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    QCOMPARE(rig.port().writes.size(), writes);
    QVERIFY(!rig.port().isOpen());
    QVERIFY(rig.trace.matching("flash").isEmpty());
}

void StaticCharactersTest::logoBitsAreTheBitmapSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("grey");
    QTest::newRow("two lines") << "台标\r\nTV" << 50;
    QTest::newRow("light") << "灰度" << -650;
    QTest::newRow("dark") << "灰度" << 650;
    QTest::newRow("nothing drawn") << "   " << 0;
}

// The same controls and grey value go through both ways, once as a number and once as the text of
// its box, and must give identical bits. The grey rows far below and above zero and the text of
// spaces check this away from ordinary input.
void StaticCharactersTest::logoBitsAreTheBitmapSent()
{
    QFETCH(QString, text);
    QFETCH(int, grey);
    LogoTextControls c;
    c.renderSource = text;
    c.fontName = kSong;
    const LogoBits bits = RenderLogoBits(c, grey);
    QVERIFY(bits.message.isEmpty());
    LinkRig rig;
    DisplayParameterTexts texts;
    texts.greyAdjust = QString::number(grey);
    QVERIFY(download(rig, c, texts).sent);
    const QByteArray written = rig.port().written();
    QCOMPARE(written.mid(16), bits.bits);
    // Byte 4 counts bytes per row, so × 8 gives dots. The quint8 casts matter where char is
    // signed: a byte of 80 hex or more would otherwise turn negative and spoil the sum.
    QCOMPARE(quint8(written.at(4)) * 8, bits.size.width());
    QCOMPARE((quint8(written.at(5)) << 8) | quint8(written.at(6)), bits.size.height());
}

// "A" over "B" at 300 dots is 2 × 300 + 5 = 605 lines, above 560, and thirty characters of 32 dots
// make 960, above 896. Each size passes the dot size check by itself.
void StaticCharactersTest::logoBitsTellWhyNothingGoesOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotSize");
    QTest::addColumn<int>("lineSpacing");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty dot size") << "A" << "" << 5 << "请输入字符点阵";
    QTest::newRow("dot size 0") << "A" << "0" << 5 << "字符点阵必须大于0";
    QTest::newRow("typed spacing") << "A" << "32" << -1 << "请选择行距";
    QTest::newRow("too high") << "A\r\nB" << "300" << 5 << "字符转换成图片后图片的高度不能大于560线";
    QTest::newRow("too wide") << QStringLiteral("宽").repeated(30) << "32" << 5
                              << "单行字符转换成图片后宽度太大，不能大于896像素";
}

// Rendering without a link has no dialog to report to, so the reason comes back in message and the
// bits stay empty. Callers can take an empty message as success.
void StaticCharactersTest::logoBitsTellWhyNothingGoesOut()
{
    QFETCH(QString, text);
    QFETCH(QString, dotSize);
    QFETCH(int, lineSpacing);
    QFETCH(QString, message);
    LogoTextControls c;
    c.renderSource = text;
    c.fontName = kSong;
    c.dotSize = dotSize;
    c.lineSpacing = lineSpacing;
    const LogoBits bits = RenderLogoBits(c, 0);
    QCOMPARE(bits.message, message);
    QVERIFY(bits.bits.isEmpty());
}

// As the test class is defined in a source file, its moc output is included at the end, after the
// class it refers to.
QTEST_MAIN(StaticCharactersTest)
#include "test_static_characters.moc"
