// What the preview shows of the picture commands: the static picture dot for
// dot at its place and in its colours, moved by the display parameters, and
// the picture-text slots listed and shown cell by cell.

#include "link/command_frame.h"
#include "link/hex_text.h"
#include "platform/gbk_codec.h"
#include "sim/device_bus.h"
#include "sim/sim_driver.h"
#include "sim/state_report.h"
#include "sim/widgets/preview_window.h"
#include "sim/widgets/screen_renderer.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QtTest>

using namespace sim;

namespace {

QByteArray hex(const QString &text)
{
    return devlink::fromHexText(QString(text).remove(QLatin1Char(' ')));
}

devlink::StaticPlacement placement(int offset, int line, int colour)
{
    devlink::StaticPlacement p;
    p.horizontalOffset = quint8(offset);
    p.verticalPosition = quint16(line);
    p.colour = quint8(colour);
    return p;
}

// 16 x 2 dots: a dot at each end of the top row, four at each end of the
// bottom row.
const QByteArray kPicture = hex("8001 F00F");
const QStringList kPictureRows = {
    "X..............X",
    "XXXX........XXXX",
};

// Internal blue screen: one flat colour behind everything.
const QColor kVideo(0, 0, 200);

QByteArray blueScreenAndPicture(int offset, int line, int colour)
{
    const devlink::Destination all;
    return devlink::VideoBackgroundCommand(2)
        + devlink::StaticPictureHeader(all, 16, 2, placement(offset, line, colour), 0) + kPicture;
}

// Art rows ('X' set, '.' clear) as white-on-transparent dots.
QImage dotsOf(const QStringList &rows)
{
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == QLatin1Char('X'))
                img.setPixel(x, y, qRgba(255, 255, 255, 255));
    return img;
}

QColor at(const QImage &img, int x, int y)
{
    return QColor(img.pixel(x, y));
}

// Checks the block of the 16 x 2 picture with its top-left dot at (x0, y0),
// with one ring of raster around it that must show the video.
void checkPictureAt(const QImage &raster, int x0, int y0, const QColor &ink, const QColor &background)
{
    for (int y = -1; y <= 2; ++y)
        for (int x = -1; x <= 16; ++x) {
            const bool inside = x >= 0 && x < 16 && y >= 0 && y < 2;
            const QColor expected = !inside ? kVideo
                : kPictureRows[y][x] == QLatin1Char('X') ? ink : background;
            QVERIFY2(at(raster, x0 + x, y0 + y) == expected,
                     qPrintable(QStringLiteral("dot %1,%2 is %3, not %4")
                                    .arg(x).arg(y).arg(at(raster, x0 + x, y0 + y).name(), expected.name())));
        }
}

// A 96 x 48 pattern with no symmetry a wrong cell or row order would keep.
QImage pattern96()
{
    QImage img(96, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
            if ((x * 7 + y * 3 + x / 48) % 5 == 0 || (x == y + 20))
                img.setPixel(x, y, qRgba(255, 255, 255, 255));
    return img;
}

// Cells left to right, each cell's rows top to bottom, leftmost dot in bit 7.
QByteArray cellOrder(const QImage &img, int dots)
{
    QByteArray out;
    for (int cell = 0; cell < img.width() / dots; ++cell)
        for (int y = 0; y < dots; ++y)
            for (int b = 0; b < dots / 8; ++b) {
                quint8 v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (qAlpha(img.pixel(cell * dots + b * 8 + bit, y)))
                        v |= quint8(0x80 >> bit);
                out.append(char(v));
            }
    return out;
}

// Text drawn as the logo panel's static characters would be: 96 x 48 dots,
// white where the strokes cover at least half a dot.
QImage logoDots(const QString &text)
{
    QImage img(96, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPixelSize(44);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, text);
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qAlpha(img.pixel(x, y)) >= 128 ? qRgba(255, 255, 255, 255) : 0);
    return img;
}

// Rows top to bottom, leftmost dot in bit 7.
QByteArray rowOrder(const QImage &img)
{
    QByteArray out;
    for (int y = 0; y < img.height(); ++y)
        for (int b = 0; b < img.width() / 8; ++b) {
            quint8 v = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (qAlpha(img.pixel(b * 8 + bit, y)))
                    v |= quint8(0x80 >> bit);
            out.append(char(v));
        }
    return out;
}

QByteArray slotFrame(int slotNumber, bool small, const QByteArray &cells, int count, bool fromPicture)
{
    devlink::PictureTextSlot slot;
    slot.cellCount = quint8(count);
    slot.small = small;
    slot.slotNumber = slotNumber;
    return devlink::PictureTextHeader(devlink::Destination{}, slot)
        + devlink::PictureTextPayload(cells, quint8(count), fromPicture);
}

DriverOptions offline()
{
    DriverOptions o;
    o.pty = false;
    o.tcp = false;
    return o;
}

} // namespace

class PicturePreviewTest : public QObject {
    Q_OBJECT
private slots:
    void pictureDotsAsPacked();
    void pictureAtItsPlace_data();
    void pictureAtItsPlace();
    void colourByte_data();
    void colourByte();
    void greyLevelsDeepen();
    void displayParametersMoveThePicture();
    void slotCellsLeftToRight_data();
    void slotCellsLeftToRight();
    void slotCellOrder();
    void slotShownAtOnceScrolls();
    void windowListsAndShowsSlots();
};

void PicturePreviewTest::pictureDotsAsPacked()
{
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(blueScreenAndPicture(8, 150, 48), 0, 0);
    const QImage dots = pictureDotImage(bus.device(0).state().still);
    QCOMPARE(dots.size(), QSize(16, 2));
    QCOMPARE(dots.convertToFormat(QImage::Format_ARGB32), dotsOf(kPictureRows));
    // Nothing held, nothing to show.
    QVERIFY(pictureDotImage(StaticCaption{}).isNull());
}

void PicturePreviewTest::pictureAtItsPlace_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::newRow("panel defaults") << 8 << 150;
    QTest::newRow("top left") << 1 << 1;
    QTest::newRow("offset 255, line 500") << 255 << 500;
}

void PicturePreviewTest::pictureAtItsPlace()
{
    QFETCH(int, offset);
    QFETCH(int, line);
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(blueScreenAndPicture(offset, line, 0x06), 0, 0);   // brightest, no background
    const QImage raster = renderRaster(bus.device(0).state(), 10);
    QCOMPARE(raster.size(), QSize(kRasterWidth, kFrameHeight));
    checkPictureAt(raster, offset, line, Qt::white, kVideo);
}

void PicturePreviewTest::colourByte_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("background");
    const QColor grey1(215, 215, 215), grey2(175, 175, 175), grey3(135, 135, 135);
    const QColor lightYellow(255, 255, 0), darkYellow(192, 192, 0), green(0, 128, 0);
    QTest::newRow("brightest, black cover") << 0x04 << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("brighter, grey cover") << 0x25 << grey1 << QColor(96, 96, 96);
    QTest::newRow("darker, none") << 0x46 << grey2 << kVideo;
    QTest::newRow("darkest, black cover") << 0x64 << grey3 << QColor(Qt::black);
    QTest::newRow("brighter, picture panel's none (48)") << 48 << grey1 << kVideo;
    QTest::newRow("light yellow, black") << 109 << lightYellow << QColor(Qt::black);
    QTest::newRow("dark yellow, black") << 77 << darkYellow << QColor(Qt::black);
    QTest::newRow("light yellow, green") << 113 << lightYellow << green;
    QTest::newRow("dark yellow, green") << 81 << darkYellow << green;
    QTest::newRow("light yellow, none") << 114 << lightYellow << kVideo;
    QTest::newRow("dark yellow, none") << 82 << darkYellow << kVideo;
}

void PicturePreviewTest::colourByte()
{
    QFETCH(int, colour);
    QFETCH(QColor, ink);
    QFETCH(QColor, background);
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(blueScreenAndPicture(40, 60, colour), 0, 0);
    checkPictureAt(renderRaster(bus.device(0).state(), 10), 40, 60, ink, background);
}

void PicturePreviewTest::greyLevelsDeepen()
{
    // See-through grey A to D over the blue screen: grey (red = green) that
    // hides more of the blue at each level, under white dots.
    QList<QColor> seen;
    for (int level = 0; level < 4; ++level) {
        DeviceBus bus;
        bus.add(DeviceConfig{});
        bus.feed(blueScreenAndPicture(40, 60, level), 0, 0);
        const QImage raster = renderRaster(bus.device(0).state(), 10);
        QCOMPARE(at(raster, 40, 60), QColor(Qt::white));
        seen << at(raster, 41, 60);
    }
    for (int level = 0; level < 4; ++level) {
        QCOMPARE(seen[level].red(), seen[level].green());
        QVERIFY(seen[level].red() > 0);
        QVERIFY(seen[level].blue() < 200);
        if (level > 0) {
            QVERIFY(seen[level].red() > seen[level - 1].red());
            QVERIFY(seen[level].blue() < seen[level - 1].blue());
        }
    }
}

void PicturePreviewTest::displayParametersMoveThePicture()
{
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(blueScreenAndPicture(8, 150, 0x06), 0, 0);
    bus.feed(devlink::StaticDisplayParametersHeader(devlink::Destination{}, placement(200, 420, 109)), 0, 100);
    const QImage raster = renderRaster(bus.device(0).state(), 200);
    checkPictureAt(raster, 200, 420, QColor(255, 255, 0), Qt::black);
    // Where it was, the video alone.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(at(raster, 8 + x, 150 + y), kVideo);
}

void PicturePreviewTest::slotCellsLeftToRight_data()
{
    QTest::addColumn<bool>("small");
    QTest::newRow("large, two cells") << false;
    QTest::newRow("small, three cells") << true;
}

void PicturePreviewTest::slotCellsLeftToRight()
{
    QFETCH(bool, small);
    const QImage pattern = pattern96();
    const int dots = small ? 32 : 48;
    const QImage strip = small ? pattern.copy(0, 0, 96, 32) : pattern;
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(slotFrame(9, small, cellOrder(strip, dots), 96 / dots, true), 0, 0);
    const PictureSlot &slot = bus.device(0).state().pictureSlots[small ? 1 : 0][8];
    QCOMPARE(slot.count, 96 / dots);
    const QImage shown = slotDotImage(slot, small ? 1 : 0);
    QCOMPARE(shown.size(), strip.size());
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), strip);
}

void PicturePreviewTest::slotCellOrder()
{
    // Byte 288 is the first row of the second large cell: dots 48 to 55 of
    // line 0; byte 575 ends the last row of that cell: dots 88 to 95 of line 47.
    PictureSlot slot;
    slot.count = 2;
    slot.cells = QByteArray(576, '\0');
    slot.cells[288] = char(0x80);
    slot.cells[575] = char(0x01);
    slot.cells[5] = char(0x01);    // the right-most dot of the first cell's top row
    const QImage shown = slotDotImage(slot, 0);
    QList<QPoint> set;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(shown.pixel(x, y)))
                set << QPoint(x, y);
    QCOMPARE(set, (QList<QPoint>{{47, 0}, {48, 0}, {95, 47}}));
    QCOMPARE(QColor(shown.pixel(48, 0)), QColor(Qt::white));
}

void PicturePreviewTest::slotShownAtOnceScrolls()
{
    // The scroll line at 300 with no bar, brightest, fastest, from the left edge.
    devlink::ScrollParameters params;
    params.repetitionsIndex = 24;
    params.verticalPosition = 300;
    params.barEffect = 6;
    params.speed = 0;
    const devlink::Destination all;
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(devlink::VideoBackgroundCommand(2) + devlink::ScrollParametersHeader(all)
                 + devlink::ScrollParametersBlock(params), 0, 0);
    const QImage pattern = pattern96();
    devlink::PictureTextSlot slot;
    slot.cellCount = 2;
    slot.slotNumber = 5;
    slot.showAtOnce = true;
    bus.feed(devlink::PictureTextHeader(all, slot) + devlink::PictureTextPayload(cellOrder(pattern, 48), 2, false),
             0, 1000);
    QCOMPARE(bus.device(0).state().caption.slot, 4);
    // A second later the whole strip is on the picture: every set dot is one
    // white pixel of the 48 lines, and nothing else is white.
    int setDots = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
            setDots += qAlpha(pattern.pixel(x, y)) ? 1 : 0;
    const QImage raster = renderRaster(bus.device(0).state(), 2000);
    int white = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kRasterWidth; ++x)
            if (QColor(raster.pixel(x, y)) == QColor(Qt::white)) {
                QVERIFY(y >= 300 && y < 348);
                ++white;
            }
    QCOMPARE(white, setDots);
}

void PicturePreviewTest::windowListsAndShowsSlots()
{
    SimDriver driver(offline());
    QString error;
    QVERIFY2(driver.start(&error), qPrintable(error));
    PreviewWindow window(driver);
    window.show();
    const QImage pattern = pattern96();
    driver.feedLocal(devlink::VideoBackgroundCommand(2));
    driver.feedLocal(slotFrame(7, false, cellOrder(pattern, 48), 2, false));
    driver.feedLocal(slotFrame(30, true, QByteArray(128, '\xF0'), 1, true));
    // Static characters as the logo panel sends them, and a caption to show
    // that Chinese renders.
    const devlink::Destination all;
    const QByteArray codes = platform::toGbk(QStringLiteral("欢迎收看新闻联播"));
    driver.feedLocal(devlink::ScrollTextHeader(all, devlink::kScrollRefresh)
                     + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes);
    const QImage logo = logoDots(QStringLiteral("台标"));
    driver.feedLocal(devlink::StaticPictureHeader(all, 96, 48, placement(40, 60, 0x06), 0)
                     + rowOrder(logo));
    window.refresh();

    auto *list = window.findChild<QListWidget *>(QStringLiteral("pictureSlots"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("L07: large, 2 cells, from text"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("S30: small, 1 cell, from picture"));
    auto *image = window.findChild<QLabel *>(QStringLiteral("slotImage"));
    QVERIFY(image);
    QVERIFY(image->pixmap().isNull());
    list->setCurrentRow(0);
    QImage expected(96, 48, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter(&expected).drawImage(0, 0, pattern);
    QCOMPARE(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32), expected);
    // A refresh keeps the choice; the slot stored again shows its new cells.
    window.refresh();
    QCOMPARE(list->currentRow(), 0);
    driver.feedLocal(slotFrame(7, false, QByteArray(576, '\xFF'), 2, false));
    window.refresh();
    QCOMPARE(list->currentRow(), 0);
    QImage allSet(96, 48, QImage::Format_RGB32);
    allSet.fill(Qt::white);
    QCOMPARE(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32), allSet);
    driver.feedLocal(slotFrame(7, false, cellOrder(pattern, 48), 2, false));
    window.refresh();
    list->setCurrentRow(1);
    QCOMPARE(image->pixmap().size(), QSize(32, 32));
    QCOMPARE(QColor(image->pixmap().toImage().pixel(0, 0)), QColor(Qt::white));
    QCOMPARE(QColor(image->pixmap().toImage().pixel(4, 0)), QColor(Qt::black));

    // The static characters dot for dot at their place, white on the blue screen.
    const QImage raster = renderRaster(driver.bus().device(0).state(), driver.nowMs());
    int set = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) {
            const bool dot = qAlpha(logo.pixel(x, y)) != 0;
            set += dot ? 1 : 0;
            QCOMPARE(QColor(raster.pixel(40 + x, 60 + y)), dot ? QColor(Qt::white) : kVideo);
        }
    QVERIFY(set > 100);

    list->setCurrentRow(0);
    const QImage shot = window.grab().toImage();
    const QString dir = qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QDir::tempPath());
    QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("captionsim_pictures.png")), "PNG"));
    QVERIFY(raster.save(QDir(dir).filePath(QStringLiteral("captionsim_pictures_raster.png")), "PNG"));
}

QTEST_MAIN(PicturePreviewTest)
#include "test_picture_preview.moc"
