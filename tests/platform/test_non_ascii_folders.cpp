// A program folder named in Chinese (a user folder "用户", a copy in "字幕"):
// settings, pictures and font library files are found and written there.

#include "devices/font_library.h"
#include "link/port_names.h"
#include "pictures/picture_file.h"
#include "platform/program_paths.h"
#include "platform/text_files.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_WIN
#include <stdlib.h>
#endif

namespace {

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program folder as a user sets it: on Windows the environment holds
// UTF-16, where an 8-bit value would pass through the ANSI code page that
// cannot hold Chinese on most systems.
void setProgramHome(const QString &path)
{
#ifdef Q_OS_WIN
    const QString assignment = QStringLiteral("CAPTIONPUB_HOME=") + QDir::toNativeSeparators(path);
    QVERIFY(::_wputenv(reinterpret_cast<const wchar_t *>(assignment.utf16())) == 0);
#else
    qputenv("CAPTIONPUB_HOME", QFile::encodeName(path));
#endif
}

// Every name of a folder, as the system lists it.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class NonAsciiFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void settingsWrittenAndRead();
    void portsMappedFromTheFolder();
    void pictureLoaded_data();
    void pictureLoaded();
    void fontLibraryRead();

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString home_;   // <temporary>/用户/字幕
};

void NonAsciiFoldersTest::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    home_ = QDir(root_->path()).filePath(QStringLiteral("用户/字幕"));
    QVERIFY(QDir().mkpath(home_));
    setProgramHome(home_);
}

void NonAsciiFoldersTest::settingsWrittenAndRead()
{
    QCOMPARE(platform::programFolder(), home_);
    const QString folder = platform::settingsFolder();
    QCOMPARE(folder, home_ + QStringLiteral("/savefiles"));

    const settings::SettingsStore store(folder);
    QVERIFY(store.ensureFolder());
    QVERIFY(store.probeWritable());
    QVERIFY(store.WriteSetting(QStringLiteral("Fszk_Gdd"), QStringLiteral("欢迎光临\r\n第二行")));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Fszk_Gdd.TXT")});
    // GBK with CR LF, as on Windows.
    QCOMPARE(readRaw(folder + QStringLiteral("/Fszk_Gdd.TXT")),
             QByteArray::fromHex("bbb6d3adb9e2c1d90d0ab5dab6fed0d0"));
    QCOMPARE(store.ReadSetting(QStringLiteral("fszk_gdd")), QStringLiteral("欢迎光临\r\n第二行"));

    // What a killed save leaves is found and cleared there too.
    QVERIFY(writeRaw(folder + QStringLiteral("/字幕.TXT.AbCdEf"), "half"));
    QCOMPARE(platform::removeStaleSaveFiles(folder), 1);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Fszk_Gdd.TXT")});
}

void NonAsciiFoldersTest::portsMappedFromTheFolder()
{
    const QString folder = platform::settingsFolder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeRaw(folder + QStringLiteral("/PORTS.TXT"), "COM3=tcp://127.0.0.1:4001\r\nCOM7=COM9"));
    QCOMPARE(devlink::ResolveSystemPort(3, folder), QStringLiteral("tcp://127.0.0.1:4001"));
    QCOMPARE(devlink::ResolveSystemPort(7, folder), QStringLiteral("COM9"));
}

void NonAsciiFoldersTest::pictureLoaded_data()
{
    // The formats Qt Gui reads itself, and those of its image plugins.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << QStringLiteral("标志.bmp") << QByteArray("BMP");
    QTest::newRow("png") << QStringLiteral("标志.png") << QByteArray("PNG");
    QTest::newRow("gif") << QStringLiteral("图片/标志.gif") << QByteArray("GIF");
    QTest::newRow("jpeg") << QStringLiteral("图片/标志.jpg") << QByteArray("JPG");
}

void NonAsciiFoldersTest::pictureLoaded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);

    // Black and white halves: what survives any of the formats exactly.
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    const QString path = QDir(home_).filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (format == "GIF") {
        // Qt reads GIF but does not write it: the same picture made by hand
        // (black and white palette, LZW with 2-bit codes).
        QVERIFY(writeRaw(path, QByteArray::fromHex(
            "47494638396120001000800000000000ffffff2c000000002000100000022b848f09c1ed1f943cb0b6"
            "39adc55257ae781098880f89980e4aa90c6bb82f2c47b40c2ff8ede6b5bf63d50a003b")));
    } else {
        QVERIFY(picture.save(path, format.constData()));
    }

    const pictures::LoadedPicture loaded = pictures::LoadPicture(path);
    QCOMPARE(loaded.message, QString());
    QCOMPARE(loaded.image.size(), QSize(32, 16));
    QCOMPARE(loaded.image.pixel(3, 5) & 0xffffff, 0x000000u);
    QCOMPARE(loaded.image.pixel(28, 10) & 0xffffff, 0xffffffu);
}

void NonAsciiFoldersTest::fontLibraryRead()
{
    // A library a little longer than what the devices hold, each block marked.
    QByteArray file;
    for (int block = 0; block < devices::kFontBlocks + 2; ++block)
        file += QByteArray(4096, char(block));
    const QString path = QDir(home_).filePath(QStringLiteral("字库/宋体16点阵.DAT"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeRaw(path, file));

    const auto library = devices::ReadFontLibrary(path);
    QVERIFY(library.has_value());
    QCOMPARE(library->fileSize, qint64(file.size()));
    QCOMPARE(library->bytes.size(), devices::kFontLibraryBytes);
    QVERIFY(library->bytes == file.left(devices::kFontLibraryBytes));
    QCOMPARE(library->bytesNotSent(), qint64(2 * 4096));
}

QTEST_GUILESS_MAIN(NonAsciiFoldersTest)
#include "test_non_ascii_folders.moc"
