// The font configuration read ahead on a thread of its own, while the
// application object is made: the font database then finds the very faces
// it finds without it, and texts measure as before.

#include "platform/font_faces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// A child run of this program: the families the font database lists and
// the height of the splash's first line, read ahead or not.
int ListFaces(int argc, char *argv[], bool ahead)
{
    std::optional<platform::FontConfigurationReader> reader;
    if (ahead)
        reader.emplace();
    QGuiApplication app(argc, argv);
    if (reader)
        reader->wait();
    QFont song;
    song.setFamilies(platform::SongFaceFamilies());
    song.setPointSize(22);
    song.setBold(true);
    std::printf("started %d\n", reader && reader->started() ? 1 : 0);
    std::printf("height %d width %d\n", QFontMetrics(song).height(),
                QFontMetrics(song).horizontalAdvance(QStringLiteral("欢迎使用多功能字幕机")));
    for (const QString &family : QFontDatabase::families())
        std::printf("%s\n", family.toUtf8().constData());
    return 0;
}

QStringList ChildLines(bool ahead)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {ahead ? QStringLiteral("--list-ahead") : QStringLiteral("--list")});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return {};
    // A Windows child's standard output ends its lines in CR LF.
    return QString::fromUtf8(child.readAllStandardOutput())
        .remove(QLatin1Char('\r'))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class FontConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    void sameFacesReadAhead();
};

void FontConfigurationTest::sameFacesReadAhead()
{
    QStringList ahead = ChildLines(true);
    QStringList plain = ChildLines(false);
    QVERIFY(ahead.size() > 3 && plain.size() > 3);
    QCOMPARE(plain.takeFirst(), QStringLiteral("started 0"));
    // Qt reads fontconfig's configuration wherever it uses it; Windows has
    // none to read.
#ifdef Q_OS_WIN
    QCOMPARE(ahead.takeFirst(), QStringLiteral("started 0"));
#else
    QCOMPARE(ahead.takeFirst(), QStringLiteral("started 1"));
#endif
    QCOMPARE(ahead, plain);
    QVERIFY2(!plain.first().startsWith(QStringLiteral("height 0")), qPrintable(plain.first()));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--list") == 0)
        return ListFaces(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--list-ahead") == 0)
        return ListFaces(argc, argv, true);
    QCoreApplication app(argc, argv);
    FontConfigurationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_font_configuration.moc"
