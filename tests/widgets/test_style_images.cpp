#include "widgets/style_images.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QtTest>

namespace {

// Whether any image-format plugin is mapped into this process.
bool ImagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}

QImage FrameOf(QGroupBox &box)
{
    return box.grab().toImage();
}

} // namespace

class StyleImagesTest : public QObject {
    Q_OBJECT
private slots:
    void groupBoxFramesWithoutImagePlugins();
};

void StyleImagesTest::groupBoxFramesWithoutImagePlugins()
{
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("needs /proc to see what is loaded");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(!ImagePluginsLoaded());
    widgets::PrepareStyleImages();
    QGroupBox titled(QStringLiteral("设备地址队列"));
    titled.resize(240, 120);
    QGroupBox untitled;
    untitled.resize(100, 60);
    const QImage titledFrame = FrameOf(titled);
    const QImage untitledFrame = FrameOf(untitled);
    QVERIFY(!ImagePluginsLoaded());

    // The style's own way, with the plugins asked: the same pixels.
    QPixmapCache::clear();
    QCOMPARE(FrameOf(titled), titledFrame);
    QCOMPARE(FrameOf(untitled), untitledFrame);
    QVERIFY(ImagePluginsLoaded());   // so the check above can see them
}

QTEST_MAIN(StyleImagesTest)
#include "test_style_images.moc"
