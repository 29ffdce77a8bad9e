/*
 * Paints a device state at a given time into an image, in three layers over one another: the
 * video, then the static caption or picture, then the scrolling caption. The scroll position is
 * worked out afresh from the time since the caption started, so nothing is carried from one frame
 * to the next. Text is decoded into one-character cells and filled as glyph outlines; stored
 * bitmaps become white dots on transparency and are then tinted. All layers share the wide
 * raster's coordinates, and only the finished raster is squeezed to the PAL width.
 */
#include "sim/widgets/screen_renderer.h"

#include "platform/gbk_codec.h"
#include "sim/frame_decoder.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sim {

namespace {

// The devices' own font is a Song/Hei style bitmap font; the closest face at hand.
QFont deviceFont(int dots)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // Nine tenths of the cell leaves a little air between characters: 43 pixels for 48 dots, 28
    // for 32.
    f.setPixelSize(qMax(8, dots * 9 / 10));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Index 0 is the brightest; an index outside 0 to 3 is held at the nearer end.
QColor textColour(int brightness)
{
    static const int levels[] = {255, 215, 175, 135};
    const int v = levels[qBound(0, brightness, 3)];
    return QColor(v, v, v);
}

// Backgrounds of the scroll bar and of static text: grey see-through A to D,
// black cover, grey cover, none.
QColor textBackground(int index)
{
    switch (index) {
    case 0: return QColor(128, 128, 128, 70);
    case 1: return QColor(128, 128, 128, 115);
    case 2: return QColor(128, 128, 128, 160);
    case 3: return QColor(128, 128, 128, 205);
    case 4: return QColor(0, 0, 0);
    case 5: return QColor(96, 96, 96);
    default: return Qt::transparent;
    }
}

// Set dots of packed rows (leftmost dot in bit 7) as white pixels from x0.
void putDots(QImage &img, const QByteArray &bits, int from, int x0, int rowBytes, int rows)
{
    const QRgb white = qRgba(255, 255, 255, 255);
    for (int y = 0; y < rows; ++y)
        for (int b = 0; b < rowBytes; ++b) {
            // Rows are packed without padding. A bitmap shorter than its stated size reads as zero
            // past its end, so the missing dots stay unset.
            const int at = from + y * rowBytes + b;
            const quint8 v = at < bits.size() ? quint8(bits.at(at)) : 0;
            for (int bit = 0; bit < 8; ++bit)
                if (v & (0x80 >> bit))
                    img.setPixel(x0 + b * 8 + bit, y, white);
        }
}

// White dots turned to the ink colour, transparent stays transparent.
QImage inked(const QImage &dots, const QColor &ink)
{
    QImage out = dots.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&out);
        // SourceIn scales the ink by the alpha already in the image, so only set dots take the
        // colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), ink);
    }
    return out;
}

void paintVideo(QPainter &p, int choice)
{
    static const QColor screens[] = {Qt::black, Qt::black, QColor(0, 0, 200), QColor(200, 0, 0),
                                     QColor(200, 0, 200), QColor(0, 180, 0), QColor(0, 190, 190),
                                     QColor(220, 220, 0), Qt::white};
    const QRect all(0, 0, kRasterWidth, kFrameHeight);
    // The first entry of the table is padding that lets the choice serve as index; choices outside
    // 1 to 8 fall through to the scene.
    if (choice >= 1 && choice <= 8) {
        p.fillRect(all, screens[choice]);
        return;
    }
    // External video: a stand-in scene, sky over fields.
    QLinearGradient sky(0, 0, 0, 330);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(170, 200, 225));
    p.fillRect(QRect(0, 0, kRasterWidth, 330), sky);
    QLinearGradient field(0, 330, 0, kFrameHeight);
    field.setColorAt(0, QColor(90, 140, 60));
    field.setColorAt(1, QColor(40, 80, 30));
    p.fillRect(QRect(0, 330, kRasterWidth, kFrameHeight - 330), field);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 230, 150));
    p.drawEllipse(QPoint(700, 90), 45, 45);
    p.setBrush(QColor(60, 90, 50));
    p.drawEllipse(QRect(-100, 280, 600, 120));
    p.drawEllipse(QRect(400, 300, 700, 100));
}

// Device codes to the characters of their cells, one cell each.
QStringList cellsOf(const QByteArray &codes)
{
    const QString text = decodeDeviceText(codes, false);
    QStringList cells;
    for (int i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two QChars but only one cell, so the pair must
        // stay together or every later cell would shift.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            cells << text.mid(i, 2);
            ++i;
        } else {
            cells << QString(text.at(i));
        }
    }
    return cells;
}

void drawCells(QPainter &p, const QStringList &cells, int firstCell, int lastCell, qreal x0, qreal top,
               int dots, const QColor &ink, bool outline)
{
    const QFont font = deviceFont(dots);
    const QFontMetricsF fm(font);
    // Centres the font's full height in the cell: ascent 40 and descent 10 in 48 dots put the
    // baseline 39 below top.
    const qreal baseline = top + (dots - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    QPainterPath path;
    // Skipped cells still count in the x position, so limiting the range never moves the text, and
    // a range wider than the list is harmless.
    for (int i = qMax(0, firstCell); i <= lastCell && i < cells.size(); ++i) {
        const qreal advance = fm.horizontalAdvance(cells[i]);
        path.addText(x0 + i * dots + (dots - advance) / 2, baseline, font, cells[i]);
    }
    // The outline goes first: the fill then covers the inner half of the stroke, and the strokes
    // of the glyph keep their full width.
    if (outline)
        p.strokePath(path, QPen(Qt::black, 3));
    p.fillPath(path, ink);
}

void paintScroll(QPainter &p, const DeviceState &s, qint64 nowMs)
{
    if (!s.scrollShown(nowMs))
        return;
    const ScrollParams &sp = s.scroll;
    const int dots = s.caption.size ? 32 : 48;
    const bool fromSlot = s.caption.slot >= 0;
    const PictureSlot *slot = fromSlot ? &s.pictureSlots[s.caption.size][s.caption.slot] : nullptr;
    const QStringList cells = fromSlot ? QStringList() : cellsOf(s.caption.codes);
    const int cellCount = fromSlot ? slot->count : int(cells.size());
    if (cellCount == 0)
        return;
    const int stripWidth = cellCount * dots;
    // Leaves a window at least one cell wide, however large the offset.
    const int left = qMin<int>(sp.hoffset, kRasterWidth - dots);
    // One pass runs from the text's head at the right edge until its tail has left the window. Ten
    // 48-dot cells with left at 96 travel 800 + 480 = 1280 dots, about 3556 ms at speed index 0.
    const double distance = (kRasterWidth - left) + stripWidth;
    const double passMs = distance / scrollSpeedDotsPerSecond(sp.speed) * 1000.0;
    const int passes = scrollPasses(sp.repetitions);
    // An endless caption (passes 0) never pauses between passes.
    const bool pause = s.pauseEnabled && sp.pauseSeconds > 0 && passes != 0;
    const double cycleMs = passMs + (pause ? sp.pauseSeconds * 1000.0 : 0);
    const double elapsed = double(qMax<qint64>(0, nowMs - s.caption.startedMs));
    // Whole cycles done so far, counted from 0, so the caption ends once this reaches the number
    // of passes. A start later than nowMs counts as just started.
    const qint64 pass = qint64(elapsed / cycleMs);
    if (passes != 0 && pass >= passes)
        return;
    const double inPass = elapsed - pass * cycleMs;
    if (inPass > passMs)
        return;   // resting between passes
    // Positions beyond the active picture are held at its bottom edge.
    const int top = qBound(int(sp.barUpper), sp.vpos, kFrameHeight - dots - int(sp.barLower));
    // The bar spans the window's whole width, not just the text, and vanishes with it during a
    // rest.
    p.fillRect(QRect(left, top - sp.barUpper, kRasterWidth - left, sp.barUpper + dots + sp.barLower),
               textBackground(sp.background));
    // Starts at 896 and ends at left - stripWidth; in the example above that is 96 - 480 = -384.
    const qreal x0 = kRasterWidth - inPass / passMs * distance;
    p.save();
    // Keeps text that has passed the window's left edge from showing beside the bar.
    p.setClipRect(QRect(left, 0, kRasterWidth - left, kFrameHeight));
    const QColor ink = textColour(sp.brightness);
    if (fromSlot) {
        p.drawImage(QPointF(x0, top), inked(slotDotImage(*slot, s.caption.size), ink));
    } else {
        // Only cells near the window are laid out, with one spare on each side for rounding: x0 =
        // 0 and left = 96 at 48 dots give cells 1 to 19.
        const int first = int((left - x0) / dots) - 1;
        const int last = int((kRasterWidth - x0) / dots) + 1;
        drawCells(p, cells, first, last, x0, top, dots, ink, s.outline);
    }
    p.restore();
}

void paintStatic(QPainter &p, const DeviceState &s, qint64 nowMs)
{
    if (!s.staticShown(nowMs))
        return;
    const StaticCaption &c = s.still;
    const StaticLook look = staticLook(c.colour);
    if (c.kind == StaticCaption::Text) {
        const int width = c.widthDots();
        const int height = c.heightDots();
        const int top = qBound(0, c.vpos, qMax(0, kFrameHeight - height));
        const int left = c.hoffset * 4;   // the offset list counts in steps of 4 dots
        const int dots = c.size ? 32 : 48;
        p.fillRect(QRect(left - 4, top - 4, width + 8, height + 8), look.background);
        const QString text = decodeDeviceText(c.codes, true);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray lineCodes = platform::toGbk(lines[i]);
            drawCells(p, cellsOf(lineCodes), 0, 1000, left, top + i * (dots + c.spacing), dots,
                      look.ink, s.outline);
        }
        return;
    }
    // A picture sits with its top-left dot at (offset, line), one dot a
    // raster pixel; whatever reaches past the raster is cut off.
    const QRect block(c.hoffset, c.vpos, c.widthDots(), c.heightDots());
    // Here the offset counts single dots, unlike the text's steps of 4.
    p.fillRect(block, look.background);
    p.drawImage(block.topLeft(), inked(pictureDotImage(c), look.ink));
}

} // namespace

// Index 0 gives 360, 4 gives 180, 15 about 76. The clamp keeps the result above zero, which
// paintScroll relies on when dividing by it.
double scrollSpeedDotsPerSecond(int speedIndex)
{
    return 360.0 / (1.0 + 0.25 * qBound(0, speedIndex, 15));
}

// Up to 21 the code is one more than the count, with at least one pass: 1 and 2 both give 1, 21
// gives 20.
int scrollPasses(int code)
{
    if (code >= 26)
        return 0;
    switch (code) {
    case 22: return 30;
    case 23: return 40;
    case 24: return 50;
    case 25: return 100;
    default: return qMax(1, code - 1);
    }
}

StaticLook staticLook(quint8 colour)
{
    // The yellow presets are whole bytes; their background codes (13, 17, 18)
    // lie beyond the seven backgrounds, so no brightness is mistaken for one.
    const QColor lightYellow(255, 255, 0), darkYellow(192, 192, 0), green(0, 128, 0);
    // Presets are matched on the whole byte before it is split. Otherwise 36 (binary 0100100)
    // gives brightness 1, level 215, on background 4, black; bit 7 is ignored.
    switch (colour) {
    case 109: return {lightYellow, Qt::black};
    case 77: return {darkYellow, Qt::black};
    case 113: return {lightYellow, green};
    case 81: return {darkYellow, green};
    case 114: return {lightYellow, Qt::transparent};
    case 82: return {darkYellow, Qt::transparent};
    default: break;
    }
    // Brightness in bits 5 and 6, the background in bits 0 to 4; background
    // codes beyond the seven show none.
    return {textColour((colour >> 5) & 3), textBackground(colour & 0x1F)};
}

QImage pictureDotImage(const StaticCaption &c)
{
    if (c.kind != StaticCaption::Picture || c.widthBytes <= 0 || c.height <= 0)
        return {};
    QImage img(c.widthBytes * 8, c.height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels and putDots writes only the set dots, so the clearing
    // must come first.
    img.fill(Qt::transparent);
    putDots(img, c.bitmap, 0, 0, c.widthBytes, c.height);
    return img;
}

QImage slotDotImage(const PictureSlot &slot, int size)
{
    if (slot.isEmpty())
        return {};
    // Each cell whole before the next: its rows top to bottom.
    const int dots = size ? 32 : 48;
    // 288 bytes at 48 dots, 128 at 32; the third 48-dot cell starts at byte 576 and x 96.
    const int cellBytes = dots * dots / 8;
    QImage img(slot.count * dots, dots, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int cell = 0; cell < slot.count; ++cell)
        putDots(img, slot.cells, cell * cellBytes, cell * dots, dots / 8, dots);
    return img;
}

QImage renderRaster(const DeviceState &s, qint64 nowMs)
{
    QImage raster(kRasterWidth, kFrameHeight, QImage::Format_RGB32);
    QPainter p(&raster);
    p.setRenderHint(QPainter::Antialiasing);
    // Must come first: the raster starts undefined, and the video layer covers every pixel of it.
    paintVideo(p, s.video);
    paintStatic(p, s, nowMs);
    paintScroll(p, s, nowMs);
    p.end();
    return raster;
}

QImage renderScreen(const DeviceState &s, qint64 nowMs)
{
    // The aspect ratio has to be ignored, as keeping it would shrink the height to about 463
    // lines.
    return renderRaster(s, nowMs).scaled(kFrameWidth, kFrameHeight, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
}

} // namespace sim
