// What the virtual device shows: the frame it overlays, and a look at the
// whole preview window saved as a PNG beside the tests.

#include "link/command_frame.h"
#include "platform/gbk_codec.h"
#include "sim/widgets/preview_window.h"
#include "sim/widgets/screen_renderer.h"
#include "sim/sim_driver.h"

#include <QDir>
#include <QtTest>

using namespace sim;

namespace {

// Returns one byte stream of three commands back to back: scroll parameters, scroll text, static
// picture. The tests sample fixed points of the result, so moving the caption line or the picture
// means moving those points too.
QByteArray captionAndPicture()
{
    devlink::Destination all;
    devlink::ScrollParameters params;
    params.repetitionsIndex = 24;
    params.verticalPosition = 470;
    params.barEffect = 4;          // black cover
    params.barAbove = 8;
    params.barBelow = 10;
    params.speed = 8;
    params.horizontalOffset = 0;
    QByteArray out = devlink::ScrollParametersHeader(all) + devlink::ScrollParametersBlock(params);
    const QByteArray codes = platform::toGbk(QStringLiteral("欢迎使用多功能彩色滚动字幕机"));
    // The size block takes the length in GBK bytes, not characters: 14 Chinese characters at two
    // bytes each give 28.
    out += devlink::ScrollTextHeader(all, devlink::kScrollRefresh)
        + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes;
    devlink::StaticPlacement place;
    place.horizontalOffset = 20;   // dots
    place.verticalPosition = 40;
    place.colour = 16;             // brightest, no background
    // 64 dots pack into 8 bytes a row, so 32 rows take 256 bytes. With every bit set, any dot
    // inside the block can be sampled as lit.
    out += devlink::StaticPictureHeader(all, 64, 32, place, 0) + QByteArray(8 * 32, '\xFF');
    return out;
}

// With both transports off, bytes reach the device only through feedLocal().
DriverOptions offline()
{
    DriverOptions o;
    o.pty = false;
    o.tcp = false;
    return o;
}

// Raster dots to frame pixels.
int px(int dots)
{
    // Multiplying first keeps the fraction until the final integer division, which rounds down.
    // Only x needs this; raster lines serve as frame lines unchanged.
    return dots * kFrameWidth / kRasterWidth;
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void frameShowsCaptionAndPicture();
    void scrollPassesAndSpeed_data();
    void scrollPassesAndSpeed();
    void grabWindow();
};

void PreviewTest::frameShowsCaptionAndPicture()
{
    DeviceBus bus;
    bus.add(DeviceConfig{});
    bus.feed(captionAndPicture(), 0, 1000);
    // Also used after the captions are switched off, so it must follow the live device; a copy
    // taken here would still show them.
    const DeviceState &s = bus.device(0).state();
    QImage frame = renderScreen(s, 1000);
    QCOMPARE(frame.size(), QSize(kFrameWidth, kFrameHeight));
    // The picture's dots are white at its place; the bar is black left of the
    // caption, which has only just entered on the right.
    QCOMPARE(QColor(frame.pixel(px(40 + 32), 40 + 16)), QColor(Qt::white));
    QCOMPARE(QColor(frame.pixel(px(100), 470 + 24)), QColor(Qt::black));
    // Half a pass later the caption covers the middle of the bar.
    const int dots = 14 * 48;
    // A full pass runs from the first dot entering on the right to the last leaving on the left:
    // the raster width plus 14 characters of 48 dots, 672. At half of that the caption is centred.
    // A change of text changes the 14.
    const double passMs = (kRasterWidth + dots) / scrollSpeedDotsPerSecond(8) * 1000;
    frame = renderScreen(s, 1000 + qint64(passMs / 2));
    int lit = 0;
    for (int x = 0; x < kFrameWidth; ++x)
        lit += qGray(frame.pixel(x, 470 + 24)) > 200 ? 1 : 0;
    // A loose threshold on one row through the strokes, so the check doesn't hang on exact glyph
    // shapes.
    QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
    const QString dir = qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QDir::tempPath());
    QVERIFY(frame.save(QDir(dir).filePath(QStringLiteral("captionsim_frame.png")), "PNG"));
    // Captions off: the video alone.
    bus.feed(devlink::CaptionsSwitchHeader(devlink::Destination{}, false), 0, 2000);
    frame = renderScreen(s, 2000);
    QVERIFY(QColor(frame.pixel(px(100), 470 + 24)) != QColor(Qt::black));
    QVERIFY(QColor(frame.pixel(px(40 + 32), 40 + 16)) != QColor(Qt::white));
}

void PreviewTest::scrollPassesAndSpeed_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("passes");
    QTest::newRow("once") << 2 << 1;
    QTest::newRow("twenty times") << 21 << 20;
    QTest::newRow("30") << 22 << 30;
    QTest::newRow("100") << 25 << 100;
    // Zero passes stands for scrolling without end, not for no scrolling.
    QTest::newRow("endless") << 26 << 0;
}

void PreviewTest::scrollPassesAndSpeed()
{
    QFETCH(int, code);
    QFETCH(int, passes);
    QCOMPARE(scrollPasses(code), passes);
    // A higher speed code scrolls more slowly; only the order is checked, not the rates.
    QVERIFY(scrollSpeedDotsPerSecond(0) > scrollSpeedDotsPerSecond(8));
    QVERIFY(scrollSpeedDotsPerSecond(8) > scrollSpeedDotsPerSecond(15));
}

void PreviewTest::grabWindow()
{
    SimDriver driver(offline());
    QString error;
    QVERIFY2(driver.start(&error), qPrintable(error));
    PreviewWindow window(driver);
    window.show();
    driver.feedLocal(captionAndPicture());
    // Brings the fed commands into the window before it is grabbed.
    window.refresh();
    const QImage shot = window.grab().toImage();
    QVERIFY(shot.width() >= kFrameWidth && shot.height() >= kFrameHeight);
    const QString dir = qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QDir::tempPath());
    QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("captionsim_preview.png")), "PNG"));
}

QTEST_MAIN(PreviewTest)
#include "test_preview.moc"
