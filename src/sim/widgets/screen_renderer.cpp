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
    f.setPixelSize(qMax(8, dots * 9 / 10));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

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

// The colour byte of a static picture: 17 backgrounds, or a yellow preset.
void pictureColours(quint8 colour, QColor *ink, QColor *background)
{
    const QColor lightYellow(255, 240, 90), darkYellow(200, 170, 30);
    switch (colour) {
    case 109: *ink = lightYellow; *background = Qt::black; return;
    case 77: *ink = darkYellow; *background = Qt::black; return;
    case 113: *ink = lightYellow; *background = QColor(0, 110, 0); return;
    case 81: *ink = darkYellow; *background = QColor(0, 110, 0); return;
    case 114: *ink = lightYellow; *background = Qt::transparent; return;
    case 82: *ink = darkYellow; *background = Qt::transparent; return;
    default: break;
    }
    *ink = textColour((colour >> 5) & 3);
    const int bg = colour & 0x1F;
    static const int alphas[] = {70, 115, 160, 205};
    if (bg < 4)
        *background = QColor(30, 60, 200, alphas[bg]);
    else if (bg < 8)
        *background = QColor(20, 150, 40, alphas[bg - 4]);
    else if (bg < 12)
        *background = QColor(128, 128, 128, alphas[bg - 8]);
    else if (bg == 12)
        *background = QColor(30, 60, 200);
    else if (bg == 13)
        *background = QColor(20, 150, 40);
    else if (bg == 14)
        *background = QColor(96, 96, 96);
    else if (bg == 15)
        *background = Qt::black;
    else
        *background = Qt::transparent;
}

void paintVideo(QPainter &p, int choice)
{
    static const QColor screens[] = {Qt::black, Qt::black, QColor(0, 0, 200), QColor(200, 0, 0),
                                     QColor(200, 0, 200), QColor(0, 180, 0), QColor(0, 190, 190),
                                     QColor(220, 220, 0), Qt::white};
    const QRect all(0, 0, kRasterWidth, kFrameHeight);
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
    const qreal baseline = top + (dots - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    QPainterPath path;
    for (int i = qMax(0, firstCell); i <= lastCell && i < cells.size(); ++i) {
        const qreal advance = fm.horizontalAdvance(cells[i]);
        path.addText(x0 + i * dots + (dots - advance) / 2, baseline, font, cells[i]);
    }
    if (outline)
        p.strokePath(path, QPen(Qt::black, 3));
    p.fillPath(path, ink);
}

// Cell-order dot data as an image of set dots in the ink colour.
QImage slotImage(const PictureSlot &slot, int dots, const QColor &ink)
{
    QImage img(slot.count * dots, dots, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const int rowBytes = dots / 8;
    const QRgb c = ink.rgba();
    for (int cell = 0; cell < slot.count; ++cell)
        for (int y = 0; y < dots; ++y)
            for (int b = 0; b < rowBytes; ++b) {
                const int at = cell * dots * rowBytes + y * rowBytes + b;
                const quint8 v = at < slot.cells.size() ? quint8(slot.cells.at(at)) : 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (v & (0x80 >> bit))
                        img.setPixel(cell * dots + b * 8 + bit, y, c);
            }
    return img;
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
    const int left = qMin<int>(sp.hoffset, kRasterWidth - dots);
    const double distance = (kRasterWidth - left) + stripWidth;
    const double passMs = distance / scrollSpeedDotsPerSecond(sp.speed) * 1000.0;
    const int passes = scrollPasses(sp.repetitions);
    const bool pause = s.pauseEnabled && sp.pauseSeconds > 0 && passes != 0;
    const double cycleMs = passMs + (pause ? sp.pauseSeconds * 1000.0 : 0);
    const double elapsed = double(qMax<qint64>(0, nowMs - s.caption.startedMs));
    const qint64 pass = qint64(elapsed / cycleMs);
    if (passes != 0 && pass >= passes)
        return;
    const double inPass = elapsed - pass * cycleMs;
    if (inPass > passMs)
        return;   // resting between passes
    // Positions beyond the active picture are held at its bottom edge.
    const int top = qBound(int(sp.barUpper), sp.vpos, kFrameHeight - dots - int(sp.barLower));
    p.fillRect(QRect(left, top - sp.barUpper, kRasterWidth - left, sp.barUpper + dots + sp.barLower),
               textBackground(sp.background));
    const qreal x0 = kRasterWidth - inPass / passMs * distance;
    p.save();
    p.setClipRect(QRect(left, 0, kRasterWidth - left, kFrameHeight));
    const QColor ink = textColour(sp.brightness);
    if (fromSlot) {
        p.drawImage(QPointF(x0, top), slotImage(*slot, dots, ink));
    } else {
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
    const int width = c.widthDots();
    const int height = c.heightDots();
    const int top = qBound(0, c.vpos, qMax(0, kFrameHeight - height));
    if (c.kind == StaticCaption::Text) {
        const int left = c.hoffset * 4;   // the offset list counts in steps of 4 dots
        const int dots = c.size ? 32 : 48;
        p.fillRect(QRect(left - 4, top - 4, width + 8, height + 8), textBackground(c.colour & 0x1F));
        const QString text = decodeDeviceText(c.codes, true);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray lineCodes = platform::toGbk(lines[i]);
            drawCells(p, cellsOf(lineCodes), 0, 1000, left, top + i * (dots + c.spacing), dots,
                      textColour((c.colour >> 5) & 3), s.outline);
        }
        return;
    }
    const int left = c.hoffset * 2;   // the picture's offset counts in steps of 2 dots
    QColor ink, background;
    pictureColours(c.colour, &ink, &background);
    p.fillRect(QRect(left, top, width, height), background);
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QRgb rgb = ink.rgba();
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < c.widthBytes; ++b) {
            const int at = y * c.widthBytes + b;
            const quint8 v = at < c.bitmap.size() ? quint8(c.bitmap.at(at)) : 0;
            for (int bit = 0; bit < 8; ++bit)
                if (v & (0x80 >> bit))
                    img.setPixel(b * 8 + bit, y, rgb);
        }
    p.drawImage(left, top, img);
}

} // namespace

double scrollSpeedDotsPerSecond(int speedIndex)
{
    return 360.0 / (1.0 + 0.25 * qBound(0, speedIndex, 15));
}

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

QImage renderScreen(const DeviceState &s, qint64 nowMs)
{
    QImage raster(kRasterWidth, kFrameHeight, QImage::Format_RGB32);
    {
        QPainter p(&raster);
        p.setRenderHint(QPainter::Antialiasing);
        paintVideo(p, s.video);
        paintStatic(p, s, nowMs);
        paintScroll(p, s, nowMs);
    }
    return raster.scaled(kFrameWidth, kFrameHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace sim
