/*
 * Checks how an image becomes one bit per pixel and back, and how much of its width is worth
 * sending. DarknessThreshold turns a grey adjustment into a number, and IsDark compares each pixel
 * with it. PackRows then lays the bits out in lines across the whole image, while PackCells
 * finishes one square cell before starting the next. The unpackers reverse the two layouts and
 * need the same size or cell to do so. A shape that does not fit gives an empty array from the
 * packers and a null image from the unpackers.
 */
#include "pictures/glyph_bitmap.h"

#include <QtTest>

using namespace pictures;

namespace {

QImage white(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    return image;
}

// The image is taken by value and QImage copies on write, so the caller's picture stays as it was.
QImage withDark(QImage image, const QList<QPoint> &dark)
{
    for (const QPoint &p : dark)
        image.setPixel(p, qRgb(0, 0, 0));
    return image;
}

// Builds an expected bitmap from the few bytes that are not zero, which lets a test compare the
// whole array and catch stray bits too.
QByteArray bytesAt(int size, const QList<QPair<int, quint8>> &set)
{
    QByteArray out(size, '\0');
    for (const auto &[index, value] : set)
        out[index] = char(value);
    return out;
}

} // namespace

// Expected bytes are written out by hand instead of being computed by the code under test, so a
// packer and unpacker that are wrong in the same way cannot pass together.
class GlyphBitmapTest : public QObject {
    Q_OBJECT
private slots:
    void thresholds();
    void darkness_data();
    void darkness();
    void rowOrderBytes();
    void rowOrderWidthMustBeMultipleOf16_data();
    void rowOrderWidthMustBeMultipleOf16();
    void cellOrderKeepsEachCellWhole();
    void cellOrderOfTwoLargeCells();
    void cellSizes_data();
    void cellSizes();
    void cellOrderRefusesOtherShapes_data();
    void cellOrderRefusesOtherShapes();
    void trimmedWidth_data();
    void trimmedWidth();
    void unpackingGivesThePackedDotsBack();
    void unpackingRefusesBytesThatDoNotFit_data();
    void unpackingRefusesBytesThatDoNotFit();
};

// Packing and unpacking must agree on the layout. The large image gives 576 bytes either way: 12
// bytes by 48 lines, or two cells of 288.
void GlyphBitmapTest::unpackingGivesThePackedDotsBack()
{
    // 96 x 48: a frame, a diagonal and a grey square that the threshold decides.
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 96; ++x) {
        image.setPixel(x, 0, qRgb(0, 0, 0));
        image.setPixel(x, 47, qRgb(0, 0, 0));
        // Halving x spreads the diagonal over all 48 lines, so every line and both cells hold some
        // dark pixels.
        image.setPixel(x, x / 2, qRgb(0, 0, 0));
    }
    for (int y = 10; y < 20; ++y)
        for (int x = 60; x < 70; ++x)
            image.setPixel(x, y, qRgb(200, 200, 200));
    const qint64 t = DarknessThreshold(0);
    // Compares each unpacked dot with what IsDark says of the source pixel, so the grey square
    // must come back as dots: C8C8C8 lies below D64000. A failing QCOMPARE leaves only this
    // lambda, but the test still counts as failed.
    const auto check = [&](const QImage &dots, const QImage &source) {
        QCOMPARE(dots.size(), source.size());
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                QCOMPARE(dots.pixelIndex(x, y), IsDark(source.pixel(x, y), t) ? 1 : 0);
        // A set bit shows as a white dot.
        QCOMPARE(dots.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(dots.pixel(5, 5), qRgb(0, 0, 0));
    };
    check(UnpackRows(PackRows(image, t), image.size()), image);
    check(UnpackCells(PackCells(image, 48, t), 48, 96), image);
    // Cutting the image to 32 lines gives three small cells, so the other cell size is checked
    // with the same content.
    const QImage small = image.copy(0, 0, 96, 32);
    check(UnpackCells(PackCells(small, 32, t), 32, 96), small);
}

// 16 x 6 needs exactly 12 bytes, so 11 and 13 are both refused. Two rows have the right byte count
// but a wrong shape: 12 x 8 is 96 bits or 12 bytes, and 72 x 48 is 432 bytes, yet that is one cell
// and a half.
void GlyphBitmapTest::unpackingRefusesBytesThatDoNotFit_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");   // cell order: the cell size
    QTest::addColumn<bool>("cells");
    QTest::newRow("rows: one byte short") << 11 << 16 << 6 << false;
    QTest::newRow("rows: one byte over") << 13 << 16 << 6 << false;
    QTest::newRow("rows: width not whole bytes") << 12 << 12 << 8 << false;
    QTest::newRow("rows: empty") << 0 << 0 << 0 << false;
    QTest::newRow("cells: one byte short") << 287 << 48 << 48 << true;
    QTest::newRow("cells: width not whole cells") << 432 << 72 << 48 << true;
    QTest::newRow("cells: odd cell size") << 100 << 20 << 20 << true;
}

void GlyphBitmapTest::unpackingRefusesBytesThatDoNotFit()
{
    QFETCH(int, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, cells);
    const QByteArray bits(bytes, '\xFF');
    // The cell functions take the cell size before the width, whereas the row function takes a
    // QSize, so the same two columns are passed in a different order.
    QVERIFY(cells ? UnpackCells(bits, height, width).isNull() : UnpackRows(bits, QSize(width, height)).isNull());
}

// Each step of the adjustment moves the threshold by 4096. At -650 it is 14041088 - 2662400 =
// 11378688, or ADA000 in hexadecimal.
void GlyphBitmapTest::thresholds()
{
    QCOMPARE(DarknessThreshold(0), qint64(0xD64000));   // blue 214, green 64
    QCOMPARE(DarknessThreshold(-650), qint64(14041088 - 650 * 4096));
    QCOMPARE(DarknessThreshold(650), qint64(14041088 + 650 * 4096));
    QCOMPARE(DarknessThreshold(50), qint64(14245888));
}

// The rows fit a comparison of blue * 65536 + green * 256 + red with the threshold, dark meaning
// strictly below. Blue weighs most: yellow is 00FFFF and dark, pure blue is FF0000 and light.
// Green 63 with red 255 gives D63FFF, one below D64000. At -650 the edge lies between AD9FFF and
// ADA000, and at 650 just above FEDFFF.
void GlyphBitmapTest::darkness_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("grey");
    QTest::addColumn<bool>("dark");
    QTest::newRow("blue 214 green 63") << 0 << 63 << 214 << 0 << true;
    QTest::newRow("blue 214 green 64: exactly T") << 0 << 64 << 214 << 0 << false;
    QTest::newRow("one below T") << 255 << 63 << 214 << 0 << true;
    QTest::newRow("pure black") << 0 << 0 << 0 << 0 << true;
    QTest::newRow("pure red") << 255 << 0 << 0 << 0 << true;
    QTest::newRow("pure green") << 0 << 255 << 0 << 0 << true;
    QTest::newRow("yellow") << 255 << 255 << 0 << 0 << true;
    QTest::newRow("pure blue") << 0 << 0 << 255 << 0 << false;
    QTest::newRow("white") << 255 << 255 << 255 << 0 << false;
    QTest::newRow("grey 213") << 213 << 213 << 213 << 0 << true;
    QTest::newRow("grey 214") << 214 << 214 << 214 << 0 << false;
    QTest::newRow("grey 200 at -650") << 200 << 200 << 200 << -650 << false;
    QTest::newRow("blue 173 green 159 at -650") << 255 << 159 << 173 << -650 << true;
    QTest::newRow("blue 173 green 160 at -650") << 0 << 160 << 173 << -650 << false;
    QTest::newRow("blue 254 green 223 at 650") << 255 << 223 << 254 << 650 << true;
    QTest::newRow("grey 254 at 650") << 254 << 254 << 254 << 650 << false;
}

// Tests the decision twice, directly and through PackRows, so that the packer cannot use a rule of
// its own. The image is 16 wide because PackRows accepts no narrower one.
void GlyphBitmapTest::darkness()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(int, grey);
    QFETCH(bool, dark);
    QCOMPARE(IsDark(qRgb(red, green, blue), DarknessThreshold(grey)), dark);
    // And as it comes out of the packer: the leftmost pixel is bit 7.
    QImage image = white(16, 1);
    image.setPixel(0, 0, qRgb(red, green, blue));
    QCOMPARE(PackRows(image, DarknessThreshold(grey)), QByteArray::fromHex(dark ? "8000" : "0000"));
}

// Pixel 9 is the second pixel of the second byte, so it sets bit 6, or 40. In the next line pixels
// 0 to 7 fill a byte with FF and pixel 15 sets the lowest bit, 01.
void GlyphBitmapTest::rowOrderBytes()
{
    // Row 0: pixels 0 and 9; row 1: pixels 0 to 7 and 15.
    QImage image = withDark(white(16, 2), {{0, 0}, {9, 0}, {15, 1}});
    for (int x = 0; x < 8; ++x)
        image.setPixel(x, 1, qRgb(0, 0, 0));
    QCOMPARE(PackRows(image, DarknessThreshold(0)), QByteArray::fromHex("8040FF01"));
}

// Whole bytes are not enough: a width of 8 is refused just like 100. For 112 the result is 14
// bytes for each of three lines.
void GlyphBitmapTest::rowOrderWidthMustBeMultipleOf16_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytes");
    QTest::newRow("16") << 16 << 2 * 3;
    QTest::newRow("112") << 112 << 14 * 3;
    QTest::newRow("8") << 8 << 0;
    QTest::newRow("100") << 100 << 0;
}

void GlyphBitmapTest::rowOrderWidthMustBeMultipleOf16()
{
    QFETCH(int, width);
    QFETCH(int, bytes);
    QCOMPARE(PackRows(white(width, 3), DarknessThreshold(0)).size(), bytes);
}

// A small cell has 4 bytes a line and 128 in all. Pixel (31, 1) is therefore byte 4 + 3 = 7, and
// (33, 0) opens the second cell at byte 128 with bit 6. In row order a line takes 8 bytes, which
// moves the same two pixels to bytes 11 and 4.
void GlyphBitmapTest::cellOrderKeepsEachCellWhole()
{
    // 64 x 32, two small cells. Dark: (0,0) and (31,1) in the left cell,
    // (33,0) and (63,31) in the right one.
    const QImage image = withDark(white(64, 32), {{0, 0}, {31, 1}, {33, 0}, {63, 31}});
    QCOMPARE(PackCells(image, 32, DarknessThreshold(0)),
             bytesAt(256, {{0, 0x80}, {7, 0x01}, {128, 0x40}, {255, 0x01}}));
    // The same image in row order: rows of 8 bytes across both cells.
    QCOMPARE(PackRows(image, DarknessThreshold(0)),
             bytesAt(256, {{0, 0x80}, {4, 0x40}, {11, 0x01}, {255, 0x01}}));
}

// A large cell has 6 bytes a line. Pixel (47, 47) is byte 47 * 6 + 5 = 287, the last of the left
// cell, and (95, 1) is 288 + 6 + 5.
void GlyphBitmapTest::cellOrderOfTwoLargeCells()
{
    // 96 x 48: the first 288 bytes are the left cell.
    const QImage image = withDark(white(96, 48), {{0, 0}, {47, 47}, {48, 0}, {95, 1}});
    const QByteArray cells = PackCells(image, 48, DarknessThreshold(0));
    QCOMPARE(cells.size(), 576);
    QCOMPARE(cells, bytesAt(576, {{0, 0x80}, {287, 0x01}, {288, 0x80}, {288 + 11, 0x01}}));
}

// One cell takes cell * cell / 8 bytes: 48 gives 288 and 32 gives 128, so three small cells take
// 384.
void GlyphBitmapTest::cellSizes_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("bytes");
    QTest::newRow("one large cell") << 48 << 1 << 288;
    QTest::newRow("one small cell") << 32 << 1 << 128;
    QTest::newRow("three small cells") << 32 << 3 << 384;
}

void GlyphBitmapTest::cellSizes()
{
    QFETCH(int, cell);
    QFETCH(int, cells);
    QFETCH(int, bytes);
    QImage black(cell * cells, cell, QImage::Format_RGB32);
    black.fill(qRgb(0, 0, 0));
    QCOMPARE(PackCells(black, cell, DarknessThreshold(0)), QByteArray(bytes, char(0xFF)));
}

// Each row breaks one condition: the height must equal the cell, the width must be a multiple of
// it, and the cell itself must divide by 8 so that its lines end on whole bytes.
void GlyphBitmapTest::cellOrderRefusesOtherShapes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cell");
    QTest::newRow("height is not the cell") << 48 << 32 << 48;
    QTest::newRow("width not a multiple of the cell") << 72 << 48 << 48;
    QTest::newRow("cell not a multiple of 8") << 36 << 36 << 36;
}

void GlyphBitmapTest::cellOrderRefusesOtherShapes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, cell);
    QVERIFY(PackCells(white(width, height), cell, DarknessThreshold(0)).isEmpty());
}

// The result is the last inked column rounded up to full steps, or (column / step + 1) * step.
// Column 15 gives 16, column 16 gives 32 and column 150 gives 160. It is never below one step,
// even for a blank image, and may exceed the image: ink at column 19 of 20 gives 32.
void GlyphBitmapTest::trimmedWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("blackColumn");   // -1: none
    QTest::addColumn<int>("greyColumn");    // -1: none
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("trimmed");
    QTest::newRow("nothing black") << 200 << -1 << -1 << 16 << 16;
    QTest::newRow("black at 15") << 200 << 15 << -1 << 16 << 16;
    QTest::newRow("black at 16") << 200 << 16 << -1 << 16 << 32;
    QTest::newRow("black at 17") << 200 << 17 << -1 << 16 << 32;
    QTest::newRow("grey counts") << 200 << 3 << 150 << 16 << 160;
    QTest::newRow("beyond the image") << 20 << 19 << -1 << 16 << 32;
    QTest::newRow("nothing drawn: one cell") << 192 << -1 << -1 << 48 << 48;
    QTest::newRow("grey in the third cell") << 192 << 10 << 100 << 48 << 144;
    QTest::newRow("black at 47: one cell") << 192 << 47 << -1 << 48 << 48;
    QTest::newRow("black at 48: two cells") << 192 << 48 << -1 << 48 << 96;
}

// Grey 230 is E6E6E6, which is light at the default threshold, yet it has to count here. Trimming
// looks for anything that is not background, so faint edges of a glyph are not cut off.
void GlyphBitmapTest::trimmedWidth()
{
    QFETCH(int, width);
    QFETCH(int, blackColumn);
    QFETCH(int, greyColumn);
    QFETCH(int, step);
    QFETCH(int, trimmed);
    QImage image = white(width, 4);
    if (blackColumn >= 0)
        image.setPixel(blackColumn, 2, qRgb(0, 0, 0));
    if (greyColumn >= 0)
        image.setPixel(greyColumn, 1, qRgb(230, 230, 230));   // a light edge: ink all the same
    QCOMPARE(TrimmedWidth(image, step), trimmed);
}

// Plain pixel work on a QImage needs no GUI application, so the guiless main is enough.
QTEST_GUILESS_MAIN(GlyphBitmapTest)
#include "test_glyph_bitmap.moc"
