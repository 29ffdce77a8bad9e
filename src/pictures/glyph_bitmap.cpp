/*
 * Converts between images and packed dots, one bit per dot with the leftmost in the high bit.
 * Packing sets a bit where a pixel's colour value is below the threshold; unpacking copies the
 * bytes into a 1-bit image that shows set bits white, so a dark pixel comes back as a white dot.
 * The row functions take the picture whole, the cell functions one square after another from the
 * left. Sizes that do not fit give an empty result.
 */
#include "pictures/glyph_bitmap.h"

#include <algorithm>

namespace pictures {

qint64 DarknessThreshold(int greyAdjust)
{
    return kDarknessBase + kGreyStep * greyAdjust;
}

qint64 ColourValue(QRgb pixel)
{
    // Blue weighs most and red least: pure blue is 16711680, pure red 255, so red counts as far
    // darker. Alpha is ignored.
    return qint64(qBlue(pixel)) * 65536 + qGreen(pixel) * 256 + qRed(pixel);
}

bool IsDark(QRgb pixel, qint64 threshold)
{
    return ColourValue(pixel) < threshold;
}

namespace {

// Packs the rectangle's rows, top to bottom, each left to right. Its width
// is a multiple of 8, so a byte never spans two rows.
void packRect(const QImage &rgb, int left, int width, qint64 threshold, QByteArray &out)
{
    for (int y = 0; y < rgb.height(); ++y) {
        // The cast holds only for 32-bit pixels, so callers pass the image through asRgb first.
        // left is added after the cast and so counts pixels, not bytes.
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y)) + left;
        for (int x = 0; x < width; x += 8) {
            quint8 byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // Dark pixels at 0 and 7 of a group give 0x80 and 0x01, together 0x81.
                if (IsDark(line[x + bit], threshold))
                    byte |= quint8(0x80 >> bit);
            }
            out.append(char(byte));
        }
    }
}

QImage asRgb(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
               ? image
               : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QByteArray PackRows(const QImage &image, qint64 threshold)
{
    if (image.isNull() || image.width() % 16 != 0)
        return {};
    QByteArray out;
    out.reserve(image.width() / 8 * image.height());
    packRect(asRgb(image), 0, image.width(), threshold, out);
    return out;
}

QByteArray PackCells(const QImage &image, int cellSize, qint64 threshold)
{
    // The image is a single row of square cells: 48 by 16 with cellSize 16 makes three cells of 32
    // bytes, 96 in all.
    if (image.isNull() || cellSize <= 0 || cellSize % 8 != 0 || image.height() != cellSize
        || image.width() % cellSize != 0)
        return {};
    const QImage rgb = asRgb(image);
    QByteArray out;
    out.reserve(image.width() / 8 * cellSize);
    for (int left = 0; left < image.width(); left += cellSize)
        packRect(rgb, left, cellSize, threshold, out);
    return out;
}

namespace {

QImage dotImage(QSize size)
{
    QImage image(size, QImage::Format_Mono);
    // Index 1, a set bit, is white. The pixels of a new QImage are uninitialised, so unpackRect
    // has to fill every row.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return image;
}

// Copies rows of a rectangle width wide from bits, starting at byte from.
void unpackRect(const QByteArray &bits, qsizetype from, int left, int width, QImage &image)
{
    const int rowBytes = width / 8;
    for (int y = 0; y < image.height(); ++y) {
        // Goes through scanLine because QImage pads its lines to 4 bytes: 24 dots are 3 bytes in
        // bits but take 4 in the image.
        uchar *line = image.scanLine(y) + left / 8;
        const char *source = bits.constData() + from + qsizetype(y) * rowBytes;
        std::copy(source, source + rowBytes, line);
    }
}

} // namespace

QImage UnpackRows(const QByteArray &bits, QSize size)
{
    // The exact length check keeps the reads of unpackRect inside bits.
    if (size.isEmpty() || size.width() % 8 != 0
        || bits.size() != qsizetype(size.width() / 8) * size.height())
        return {};
    QImage image = dotImage(size);
    unpackRect(bits, 0, 0, size.width(), image);
    return image;
}

QImage UnpackCells(const QByteArray &bits, int cellSize, int width)
{
    if (cellSize <= 0 || cellSize % 8 != 0 || width <= 0 || width % cellSize != 0
        || bits.size() != qsizetype(width / 8) * cellSize)
        return {};
    QImage image = dotImage(QSize(width, cellSize));
    // For cellSize 16 a cell is 32 bytes, so cell 2 starts at byte 64 and is drawn from dot 32.
    const qsizetype cellBytes = qsizetype(cellSize / 8) * cellSize;
    for (int cell = 0; cell < width / cellSize; ++cell)
        unpackRect(bits, cell * cellBytes, cell * cellSize, cellSize, image);
    return image;
}

int TrimmedWidth(const QImage &image, int step)
{
    // Anything drawn counts, greys too: every dot a grey adjust can set
    // stays inside the width.
    const qint64 kWhiteValue = ColourValue(qRgb(255, 255, 255));
    int rightmost = -1;
    if (!image.isNull()) {
        const QImage rgb = asRgb(image);
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            // Stops at the rightmost column found so far, since a dot further left cannot widen
            // the result.
            for (int x = rgb.width() - 1; x > rightmost; --x) {
                if (ColourValue(line[x]) != kWhiteValue) {
                    rightmost = x;
                    break;
                }
            }
        }
    }
    // A null or all-white image still takes one step.
    if (rightmost < 0)
        return step;
    // Rounds up to a multiple of step, which must be above 0. With step 16, column 15 gives 16 and
    // column 16 gives 32; the result can exceed the image's own width.
    return (rightmost + step) / step * step;
}

} // namespace pictures
