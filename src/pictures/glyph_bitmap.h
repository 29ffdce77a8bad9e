#pragma once
// The 1-bit dot matrix every picture command carries, and the test that
// decides which pixel becomes a set bit.
//
// A pixel is dark when its colour value (blue x 65536 + green x 256 + red)
// is below the threshold, so blue decides first: pure red, green, yellow and
// greys below 214 are dark; pure blue, white and lighter greys are light.
// Bits go leftmost pixel first (bit 7); 1 is dark.

#include <QtGui/QImage>

#include <QByteArray>

namespace pictures {

// The threshold with no grey adjust: blue 214, green 64, red 0.
inline constexpr qint64 kDarknessBase = 14041088;
inline constexpr qint64 kGreyStep = 4096;

// The threshold for a grey adjust (-650 to 650 on the panel; 0 for messages).
qint64 DarknessThreshold(int greyAdjust);

// blue x 65536 + green x 256 + red; alpha is not looked at.
qint64 ColourValue(QRgb pixel);
bool IsDark(QRgb pixel, qint64 threshold);

// Row order (static pictures and logos): rows top to bottom, each width/8
// bytes left to right, nothing between them. The width must be a multiple of
// 16; otherwise nothing is returned.
QByteArray PackRows(const QImage &image, qint64 threshold);

// Cell order (message slots): the image, cellSize high, cut into square cells
// from left to right, each cell's rows in full before the next cell. The
// height must be cellSize and the width a multiple of it, cellSize itself a
// multiple of 8; otherwise nothing is returned.
QByteArray PackCells(const QImage &image, int cellSize, qint64 threshold);

// The width a rendered image is trimmed to: past the right-most column that
// holds ink (any pixel that is not white), up to the next multiple of step;
// step when there is none.
int TrimmedWidth(const QImage &image, int step);

// The dots packed bits stand for, as the devices show them: a set bit is a
// lit dot (colour index 1, white), a clear one dark (index 0, black). A null
// image when the bytes do not fill the size exactly.
// Row order, width a multiple of 8.
QImage UnpackRows(const QByteArray &bits, QSize size);
// Cell order: the cells side by side again, width a multiple of cellSize.
QImage UnpackCells(const QByteArray &bits, int cellSize, int width);

} // namespace pictures
