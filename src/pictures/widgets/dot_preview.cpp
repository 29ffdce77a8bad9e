/*
 * Turns packed device bits back into an image and paints it with a caption line underneath. The
 * row and cell entry points differ in how they unpack and caption the bits. Both, like the
 * nothing-to-show case, end in setDots, which stores the image, a screen-format copy and the
 * caption and asks for a repaint. The zoom is worked out while painting, so it describes the last
 * paint and not the last image set.
 */
#include "pictures/widgets/dot_preview.h"

#include "pictures/glyph_bitmap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {
constexpr int kGap = 6;
constexpr int kMaxZoom = 4;
const QString kNotShownText = QStringLiteral("无法预览");
} // namespace

DotPreview::DotPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dotPreview"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DotPreview::showRows(QSize size, const QByteArray &bits)
{
    QImage dots = UnpackRows(bits, size);
    if (dots.isNull()) {
        showNothing(kNotShownText);
        return;
    }
    setDots(std::move(dots), QStringLiteral("点阵 %1 × %2").arg(size.width()).arg(size.height()));
}

void DotPreview::showCells(int cellSize, int width, const QByteArray &bits)
{
    QImage dots = UnpackCells(bits, cellSize, width);
    if (dots.isNull()) {
        showNothing(kNotShownText);
        return;
    }
    setDots(std::move(dots), QStringLiteral("点阵 %1 × %2，共%3个字符")
                                 .arg(width)
                                 .arg(cellSize)
                                 .arg(width / cellSize));
}

void DotPreview::showNothing(const QString &why)
{
    setDots(QImage(), why);
}

void DotPreview::setDots(QImage dots, QString caption)
{
    dots_ = std::move(dots);
    shown_ = dots_.isNull() ? QImage() : dots_.convertToFormat(QImage::Format_RGB32);
    caption_ = std::move(caption);
    update();
}

void DotPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = rect();
    const int textHeight = fontMetrics().height();
    const QRect pictureArea(area.left(), area.top(), area.width(), area.height() - textHeight - 2);
    p.fillRect(pictureArea, palette().color(QPalette::Dark));
    p.setPen(palette().color(QPalette::WindowText));
    // QRect::bottom() is the last row inside the rectangle. With a height of 73 and text 15 high
    // the picture takes rows 0 to 55 and the caption rows 57 to 71.
    p.drawText(QRect(area.left(), pictureArea.bottom() + 2, area.width(), textHeight),
               Qt::AlignLeft | Qt::AlignVCenter, caption_);
    if (shown_.isNull()) {
        zoom_ = 0;
        return;
    }

    const QSize size = shown_.size();
    if (size.width() > pictureArea.width() || size.height() > pictureArea.height()) {
        // Larger than the area: shrunk to fit as a whole.
        zoom_ = std::min(double(pictureArea.width()) / size.width(),
                         double(pictureArea.height()) / size.height());
        // The cast cuts off fractions, so a long strip could lose its whole height: 24320 x 32
        // dots in a width of 608 give zoom 0.025 and height 0.8, kept at 1 here.
        const QSize fitted(std::max(1, int(size.width() * zoom_)), std::max(1, int(size.height() * zoom_)));
        p.drawImage(QRect(pictureArea.topLeft(), fitted), shown_);
        return;
    }
    // Actual size at the left; beside it, where there is room, enlarged by
    // whole steps so that every dot keeps its square.
    p.drawImage(pictureArea.topLeft(), shown_);
    zoom_ = 1;
    const QRect rest(pictureArea.left() + size.width() + kGap, pictureArea.top(),
                     pictureArea.width() - size.width() - kGap, pictureArea.height());
    // Whole divisions round down, so the enlarged copy fits the rest. A 64 x 16 logo in an area of
    // 608 x 56 leaves 538 x 56: 8 steps across, 3 down, at most 4, so 3.
    const int steps = std::min({kMaxZoom, rest.width() / size.width(), rest.height() / size.height()});
    if (steps >= 2) {
        zoom_ = steps;
        p.drawImage(QRect(rest.topLeft(), size * steps), shown_);
    }
}

} // namespace pictures
