/*
 * Checks that after PrepareStyleImages() the Fusion style draws group box frames without loading
 * Qt's image-format plugins, and that the pixels are the same as with them. The order of the steps
 * carries the test: the frames are grabbed first and the plugins let in last, since a plugin
 * already in the process would fail the earlier checks.
 */
#include "widgets/style_images.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#endif

namespace {

// Whether any image-format plugin is loaded into this process: a module of
// the process on Windows, a mapped file on Linux.
bool ImagePluginsLoaded()
{
#ifdef Q_OS_WIN
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!::K32EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &bytes))
        return false;
    // The call reports the bytes needed for all modules, which can be more than the array holds,
    // so the count is capped at its 1024 entries.
    for (DWORD i = 0; i < qMin<DWORD>(bytes / sizeof(HMODULE), 1024); ++i) {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(modules[i], path, MAX_PATH);
        // Turns backslashes into slashes, so that the search below matches a Windows path.
        const QString name = QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length)));
        if (name.contains(QStringLiteral("/imageformats/"), Qt::CaseInsensitive))
            return true;
    }
    return false;
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
#endif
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
#ifndef Q_OS_WIN
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("needs /proc to see what is loaded");
#endif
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
    // With the pixmap cache emptied, the style has to make its frame images anew, and this time it
    // goes through the plugins.
    QCOMPARE(FrameOf(titled), titledFrame);
    QCOMPARE(FrameOf(untitled), untitledFrame);
    QVERIFY(ImagePluginsLoaded());   // so the check above can see them
}

QTEST_MAIN(StyleImagesTest)
#include "test_style_images.moc"
