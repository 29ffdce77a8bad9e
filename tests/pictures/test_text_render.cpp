/*
 * Checks how text becomes dots in two forms: a logo, whose lines stand one under another at a
 * given dot size, and a message, whose lines share a row of square cells. The tests build a style
 * with logo() or message(), render an image and hold its size against arithmetic on that style.
 * Where the dots matter, the image goes through PackRows or PackCells with a threshold, and the
 * bytes are counted, compared or searched for ink. Ink positions depend on two installed fonts,
 * which have a test of their own.
 */
#include "pictures/glyph_bitmap.h"
#include "pictures/text_render.h"

#include <QtGui/QFontInfo>

#include <QtTest>

using namespace pictures;

namespace {

const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kHei = QStringLiteral("WenQuanYi Micro Hei");

LogoTextStyle logo(int dotSize, int lineSpacing = 0, int extraHeight = 0, int shiftSteps = 0)
{
    LogoTextStyle style;
    style.fontName = kSong;
    style.dotSize = dotSize;
    style.lineSpacing = lineSpacing;
    style.extraHeight = extraHeight;
    style.shiftSteps = shiftSteps;
    return style;
}

MessageStyle message(int cell, int zoom = 0)
{
    MessageStyle style;
    style.fontName = kHei;
    style.cellSize = cell;
    style.zoom = zoom;
    return style;
}

// The right-most column holding a pure black pixel; -1 when there is none.
int rightmostBlack(const QImage &image)
{
    int rightmost = -1;
    // Each row starts one past the best column so far, since columns further left cannot improve
    // the result; the initial -1 makes the first row begin at column 0. Grey pixels of a smoothed
    // edge do not count, so ink may reach further right than the value returned.
    for (int y = 0; y < image.height(); ++y)
        for (int x = rightmost + 1; x < image.width(); ++x)
            if (ColourValue(image.pixel(x, y)) == 0)
                rightmost = x;
    return rightmost;
}

// Counts the set bits over all bytes. The cast to quint8 picks the 8-bit count, so 0x80 gives 1
// even where char is signed and would widen with its sign bits.
int darkBits(const QByteArray &bytes)
{
    int n = 0;
    for (char c : bytes)
        n += qPopulationCount(quint8(c));
    return n;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the test of the same name, which then runs once per row; column names and types must match the
// QFETCH variables.
class TextRenderTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void fontsComeFromTheInstalledOnes();
    void logoFontIsTwiceTheDotSize();
    void logoThatDrawsNothing_data();
    void logoThatDrawsNothing();
    void logoHeight_data();
    void logoHeight();
    void logoTrimmedPastItsLastBlackColumn();
    void logoOfUnusableStyle();
    void trailingPunctuationKeepsItsDots_data();
    void trailingPunctuationKeepsItsDots();
    void messageFontShareTheCell_data();
    void messageFontShareTheCell();
    void messageThatDrawsNothing_data();
    void messageThatDrawsNothing();
    void messageFillsWholeCells();
    void messageLinesOneEmApart();
    void messageOfOtherCellSize();
};

void TextRenderTest::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty text: one empty line") << "" << QStringList{""};
    QTest::newRow("CR LF") << "台标\r\n字幕" << QStringList{"台标", "字幕"};
    // A break at the end opens one more, empty line; logoHeight counts such a line too.
    QTest::newRow("ending with a break") << "台标\r\n" << QStringList{"台标", ""};
    QTest::newRow("lone LF and CR") << "A\nB\rC" << QStringList{"A", "B", "C"};
}

void TextRenderTest::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(TextLines(text), lines);
}

void TextRenderTest::fontsComeFromTheInstalledOnes()
{
    QVERIFY(InstalledFonts().contains(kSong));
    QVERIFY(InstalledFonts().contains(kHei));
    // QFontInfo describes the font Qt really matched, while QFont would just repeat the requested
    // name, so a substituted family shows up here.
    QCOMPARE(QFontInfo(RenderFont(kSong, 40, false)).family(), kSong);
    QCOMPARE(QFontInfo(RenderFont(kHei, 40, true)).family(), kHei);
    QVERIFY(RenderFont(kHei, 40, true).bold());
    // Pixels, not points: the screen's resolution does not come into it.
    QCOMPARE(QFontInfo(RenderFont(kSong, 40, false)).pixelSize(), 40);
}

void TextRenderTest::logoFontIsTwiceTheDotSize()
{
    QCOMPARE(LogoFont(logo(32)).pixelSize(), 64);
    QCOMPARE(LogoFont(logo(17)).pixelSize(), 34);
}

void TextRenderTest::logoThatDrawsNothing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("shiftSteps");
    QTest::newRow("only spaces") << QStringList{"    "} << 0;
    QTest::newRow("empty text") << QStringList{""} << 0;
    QTest::newRow("shifted off the top") << QStringList{"台标"} << -60;
    QTest::newRow("shifted off the bottom") << QStringList{"台标"} << 60;
}

void TextRenderTest::logoThatDrawsNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(int, shiftSteps);
    const QImage image = RenderLogoText(lines, logo(24, 0, 0, shiftSteps));
    // Without ink the image keeps its full height and one group of 16 columns. That makes 2 bytes
    // per row by 24 rows, 48 zero bytes.
    QCOMPARE(image.size(), QSize(16, 24));
    QCOMPARE(PackRows(image, DarknessThreshold(0)), QByteArray(2 * 24, '\0'));
}

void TextRenderTest::logoHeight_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("dotSize");
    QTest::addColumn<int>("lineSpacing");
    QTest::addColumn<int>("extraHeight");
    QTest::addColumn<int>("height");
    // Height is lines times dot size, plus the spacing between lines, plus the extra height: 3 *
    // 32 + 2 * 5 + 0 = 106. No spacing follows the last line, so the one-line row stays at 32. The
    // later rows give 2 * 24 + 16 + 60 = 124 and 2 * 16 + 2 = 34.
    QTest::newRow("32 / 5 / 0, three lines") << QStringList{"一", "二", "三"} << 32 << 5 << 0 << 106;
    QTest::newRow("one line") << QStringList{"台"} << 32 << 5 << 0 << 32;
    QTest::newRow("extra height") << QStringList{"台", "标"} << 24 << 16 << 60 << 124;
    QTest::newRow("final empty line counts") << QStringList{"台", ""} << 16 << 2 << 0 << 34;
}

void TextRenderTest::logoHeight()
{
    QFETCH(QStringList, lines);
    QFETCH(int, dotSize);
    QFETCH(int, lineSpacing);
    QFETCH(int, extraHeight);
    QFETCH(int, height);
    const QImage image = RenderLogoText(lines, logo(dotSize, lineSpacing, extraHeight));
    QCOMPARE(image.height(), height);
    QCOMPARE(image.width() % 16, 0);
}

void TextRenderTest::logoTrimmedPastItsLastBlackColumn()
{
    const QImage image = RenderLogoText({"中央台", "CCTV"}, logo(32));
    QCOMPARE(image.height(), 64);
    QCOMPARE(image.width() % 16, 0);
    // Three characters of 32 dots: the black ends in the last 16 columns.
    const int last = rightmostBlack(image);
    QVERIFY2(last >= image.width() - 16, qPrintable(QString::number(last)));
    QVERIFY2(image.width() >= 80 && image.width() <= 112, qPrintable(QString::number(image.width())));
    const QByteArray bits = PackRows(image, DarknessThreshold(0));
    QCOMPARE(bits.size(), image.width() / 8 * 64);
    // The grey adjust decides how much of the smoothed edge is dark.
    QVERIFY(darkBits(PackRows(image, DarknessThreshold(-650))) < darkBits(bits));
    // The dark count must rise strictly from -650 through 0 to 650, which needs grey pixels
    // between the thresholds; a purely black and white image would give equal counts.
    QVERIFY(darkBits(bits) < darkBits(PackRows(image, DarknessThreshold(650))));
}

void TextRenderTest::trailingPunctuationKeepsItsDots_data()
{
    QTest::addColumn<bool>("isLogo");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("size");   // dot size of a logo, cell size of a message
    QTest::addColumn<QString>("font");
    for (const QString mark : {QStringLiteral("。"), QStringLiteral("！"), QStringLiteral("，")}) {
        for (int dots : {12, 16, 24, 32, 48})
            QTest::addRow("logo %s %d", qPrintable(mark), dots) << true << mark << dots << kSong;
        for (const QString &font : {kSong, kHei}) {
            for (int cell : {32, 48}) {
                QTest::addRow("message %s %d %s", qPrintable(mark), cell, qPrintable(font))
                    << false << mark << cell << font;
            }
        }
    }
}

void TextRenderTest::trailingPunctuationKeepsItsDots()
{
    QFETCH(bool, isLogo);
    QFETCH(QString, mark);
    QFETCH(int, size);
    QFETCH(QString, font);
    const QString text = QStringLiteral("欢迎光临") + mark;
    // The bits that go on the line, and the right-most column with a set bit.
    QImage image;
    QByteArray bits;
    int lastInk = -1;
    if (isLogo) {
        LogoTextStyle style = logo(size);
        style.fontName = font;
        image = RenderLogoText({text}, style);
        bits = PackRows(image, DarknessThreshold(0));
        const int rowBytes = image.width() / 8;
        // Bytes run row by row with the leftmost column in the top bit. At a width of 32 a row has
        // 4 bytes, so bit 2 of byte 5 lies in column 5 % 4 * 8 + 2 = 10. The width check after the
        // loop rounds up to 16: last ink at 70 or 79 gives 80, at 80 it gives 96.
        for (int i = 0; i < bits.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                if (quint8(bits[i]) & (0x80 >> bit))
                    lastInk = std::max(lastInk, i % rowBytes * 8 + bit);
            }
        }
        // The designed trim: the last ink brought up to 16.
        QCOMPARE(image.width(), (lastInk + 16) / 16 * 16);
    } else {
        MessageStyle style = message(size);
        style.fontName = font;
        image = RenderMessageText(text + QStringLiteral("      "), style);
        bits = PackCells(image, size, DarknessThreshold(0));
        // Cells are packed one whole cell after another, so the division finds the cell, not the
        // exact column. With 288 bytes to a 48 cell, byte 1200 belongs to cell 4 and lastInk
        // becomes 192, that cell's left edge.
        const int cellBytes = size * size / 8;
        for (int i = 0; i < bits.size(); ++i) {
            if (bits[i])
                lastInk = std::max(lastInk, i / cellBytes * size);
        }
        QCOMPARE(image.width(), 5 * size);
    }
    QVERIFY(!bits.isEmpty());
    // The mark is the fifth character: its cell holds ink.
    QVERIFY2(lastInk >= 4 * size && lastInk < 5 * size,
             qPrintable(QStringLiteral("last ink at %1, width %2").arg(lastInk).arg(image.width())));
}

void TextRenderTest::logoOfUnusableStyle()
{
    // A dot size of zero gives a null image, unlike text without ink, which gives a blank one.
    QVERIFY(RenderLogoText({"台"}, logo(0)).isNull());
}

void TextRenderTest::messageFontShareTheCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("em");
    // The em is the cell size divided by the number of lines, rounded down, plus the zoom: 48 / 2
    // + 5 = 29, 48 / 2 - 4 = 20 and 32 / 3 = 10.
    QTest::newRow("one line fills the cell") << "欢迎" << 48 << 0 << 48;
    QTest::newRow("two lines share it") << "欢迎\r\n光临" << 48 << 0 << 24;
    QTest::newRow("two lines zoomed in") << "欢迎\r\n光临" << 48 << 5 << 29;
    QTest::newRow("two lines zoomed out") << "欢迎\r\n光临" << 48 << -4 << 20;
    QTest::newRow("three small lines") << "一\r\n二\r\n三" << 32 << 0 << 10;
}

void TextRenderTest::messageFontShareTheCell()
{
    QFETCH(QString, text);
    QFETCH(int, cell);
    QFETCH(int, zoom);
    QFETCH(int, em);
    QCOMPARE(MessageFont(TextLines(text), message(cell, zoom)).pixelSize(), em);
}

void TextRenderTest::messageThatDrawsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("zoom");
    QTest::newRow("spaces, large") << "      " << 48 << 0;
    QTest::newRow("spaces, small") << "      " << 32 << 0;
    QTest::newRow("empty") << "" << 48 << 0;
    // Four lines in 32 get 8 each, and a zoom of -20 takes that to -12, which leaves no size to
    // draw with. The result is still one blank cell, not a null image.
    QTest::newRow("zoomed to nothing") << "一\r\n二\r\n三\r\n四" << 32 << -20;
}

void TextRenderTest::messageThatDrawsNothing()
{
    QFETCH(QString, text);
    QFETCH(int, cell);
    QFETCH(int, zoom);
    const QImage image = RenderMessageText(text, message(cell, zoom));
    QCOMPARE(image.size(), QSize(cell, cell));
    QCOMPARE(PackCells(image, cell, DarknessThreshold(0)), QByteArray(cell * cell / 8, '\0'));
}

void TextRenderTest::messageFillsWholeCells()
{
    const QImage image = RenderMessageText(QStringLiteral("图文信息"), message(48));
    QCOMPARE(image.height(), 48);
    QCOMPARE(image.width() % 48, 0);
    QVERIFY2(image.width() >= 3 * 48 && image.width() <= 4 * 48, qPrintable(QString::number(image.width())));
    QVERIFY(rightmostBlack(image) >= image.width() - 48);
    const QByteArray cells = PackCells(image, 48, DarknessThreshold(0));
    QCOMPARE(cells.size(), image.width() / 48 * 288);
    QVERIFY(darkBits(cells.left(288)) > 0);
}

void TextRenderTest::messageLinesOneEmApart()
{
    // Two lines of 24 in a 48 cell: the lower half repeats the upper one.
    const QImage image = RenderMessageText(QStringLiteral("田\r\n田"), message(48));
    QCOMPARE(image.size(), QSize(48, 48));
    const QByteArray cell = PackCells(image, 48, DarknessThreshold(0));
    // The upper 24 rows of 6 bytes make 144 bytes. Ink is asked for first because two blank halves
    // would also be equal.
    QVERIFY(darkBits(cell.left(144)) > 0);
    QCOMPARE(cell.mid(144), cell.left(144));
}

void TextRenderTest::messageOfOtherCellSize()
{
    QVERIFY(RenderMessageText(QStringLiteral("图"), message(40)).isNull());
}

// Fonts need a QGuiApplication, which a guiless main does not create. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TextRenderTest)
#include "test_text_render.moc"
