#include "pictures/text_render.h"

#include "pictures/glyph_bitmap.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>

#include <QRegularExpression>
#include <algorithm>

namespace pictures {

namespace {

// Beyond this the canvas is refused rather than risking the memory: 256 MB
// at four bytes a pixel, far above anything the devices can take.
constexpr qint64 kCanvasPixelLimit = qint64(1) << 26;

const QRgb kWhite = qRgb(255, 255, 255);

// Characters, not UTF-16 units: a character outside the basic plane counts one.
int longestLine(const QStringList &lines)
{
    qsizetype longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, line.toUcs4().size());
    return int(longest);
}

QImage whiteCanvas(qint64 width, qint64 height)
{
    if (width < 1 || height < 1 || width * height > kCanvasPixelLimit)
        return {};
    QImage canvas(int(width), int(height), QImage::Format_RGB32);
    if (!canvas.isNull())
        canvas.fill(kWhite);
    return canvas;
}

// The first width columns of the image on white: what lies beyond the image
// stays white, what lies beyond width is cut off.
QImage trimmedTo(const QImage &image, int width)
{
    QImage out = whiteCanvas(width, image.height());
    if (out.isNull())
        return out;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image, 0, 0, std::min(width, image.width()), image.height());
    return out;
}

// Each line from x = 0, the top of its character cell at its y.
void drawLines(QImage &canvas, const QFont &font, const QStringList &lines,
               const QList<int> &tops)
{
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int ascent = painter.fontMetrics().ascent();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(0, tops[i] + ascent), lines[i]);
}

} // namespace

QStringList TextLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

QStringList InstalledFonts()
{
    return QFontDatabase::families();
}

QFont RenderFont(const QString &name, int pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies({name});
    // In pixels, so the screen's dots per inch do not come into it.
    if (pixelHeight >= 1)
        font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QFont LogoFont(const LogoTextStyle &style)
{
    return RenderFont(style.fontName, 2 * style.dotSize, style.bold);
}

QFont MessageFont(const QStringList &lines, const MessageStyle &style)
{
    const int count = std::max<int>(1, int(lines.size()));
    QFont font = RenderFont(style.fontName, style.zoom + style.cellSize / count, style.bold);
    // A message is drawn dot for dot, as the devices show it (one bit a dot,
    // no grey adjust): smoothed, a thin stroke such as a trailing "。" would
    // be greys the packing drops.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage RenderLogoText(const QStringList &givenLines, const LogoTextStyle &style)
{
    if (style.dotSize < 1)
        return {};
    const QStringList lines = givenLines.isEmpty() ? QStringList{QString()} : givenLines;
    const qint64 count = lines.size();
    const qint64 height = (style.dotSize + style.lineSpacing) * count + style.extraHeight
                          - style.lineSpacing;
    // Drawn at twice the size and halved: the halving smooths the strokes.
    const qint64 d2 = 2 * style.dotSize;
    const qint64 s2 = 2 * style.lineSpacing;
    QImage canvas = whiteCanvas((longestLine(lines) + 8) * d2, 2 * height);
    if (canvas.isNull())
        return {};
    QList<int> tops;
    for (qint64 i = 0; i < count; ++i)
        tops << int((d2 + s2) * i + 4 * style.shiftSteps);
    drawLines(canvas, LogoFont(style), lines, tops);
    const QImage half = canvas.scaled(canvas.width() / 2, canvas.height() / 2,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return trimmedTo(half, TrimmedWidth(half, 16));
}

QImage RenderMessageText(const QString &text, const MessageStyle &style)
{
    const int cell = style.cellSize;
    if (cell != 48 && cell != 32)
        return {};
    const QStringList lines = TextLines(text);
    QImage canvas = whiteCanvas(std::max(1, longestLine(lines)) * qint64(cell), cell);
    if (canvas.isNull())
        return {};
    const QFont font = MessageFont(lines, style);
    // A zoom that leaves no height draws nothing: one empty cell.
    const int em = style.zoom + cell / int(lines.size());
    if (em >= 1) {
        // Lines follow each other at the em height, which is the line height
        // of the Song faces these messages are made for; fonts with taller
        // line metrics would push the second line of two out of the cell.
        QList<int> tops;
        for (qsizetype i = 0; i < lines.size(); ++i)
            tops << style.verticalOffset + int(i) * em;
        drawLines(canvas, font, lines, tops);
    }
    return trimmedTo(canvas, TrimmedWidth(canvas, cell));
}

} // namespace pictures
