#include "platform/program_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class ProgramPathsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFolderBesideTheProgram();
    void foldersCopiedFromWindowsAreFoundWhateverTheirCase();
    void helpFolderLookup_data();
    void helpFolderLookup();
    void installedCopy_data();
    void installedCopy();
};

namespace {
// Makes the folders (relative to root) and the empty files (a name ending
// in a slash is a folder).
void lay(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(root).mkpath(entry));
        } else {
            QVERIFY(QDir(root).mkpath(QFileInfo(entry).path()));
            QFile file(QDir(root).filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}
} // namespace

void ProgramPathsTest::settingsFolderBesideTheProgram()
{
    QTemporaryDir home;
    qputenv("CAPTIONPUB_HOME", home.path().toLocal8Bit());
    QCOMPARE(platform::programFolder(), home.path());
    QCOMPARE(platform::settingsFolder(), QDir(home.path()).filePath("savefiles"));
}

void ProgramPathsTest::foldersCopiedFromWindowsAreFoundWhateverTheirCase()
{
    QTemporaryDir home;
    qputenv("CAPTIONPUB_HOME", home.path().toLocal8Bit());
    QVERIFY(QDir(home.path()).mkdir("SaveFiles"));
    QVERIFY(QDir(home.path()).mkdir("HELP"));
    QCOMPARE(platform::settingsFolder(), QDir(home.path()).filePath("SaveFiles"));
    QCOMPARE(platform::helpFolder(), QDir(home.path()).filePath("HELP"));
}

// The program folder is home/, the executable sits in prefix/bin/; the
// answer is relative to the temporary root.
void ProgramPathsTest::helpFolderLookup_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the program folder's own first")
        << QStringList{"home/Help/", "prefix/bin/help/", "prefix/share/captionpub/help/"} << "home/Help";
    QTest::newRow("beside the executable (the build folder, a portable copy)")
        << QStringList{"home/", "prefix/bin/help/", "prefix/share/captionpub/help/"} << "prefix/bin/help";
    QTest::newRow("installed by a Linux package")
        << QStringList{"home/", "prefix/bin/", "prefix/share/captionpub/help/"} << "prefix/share/captionpub/help";
    QTest::newRow("a file named help is no folder")
        << QStringList{"home/help", "prefix/bin/", "prefix/share/captionpub/help/"} << "prefix/share/captionpub/help";
    QTest::newRow("nowhere: beside the executable")
        << QStringList{"home/", "prefix/bin/", "prefix/share/captionpub/"} << "prefix/bin/help";
}

void ProgramPathsTest::helpFolderLookup()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    QTemporaryDir root;
    lay(root.path(), entries);
    const QDir dir(root.path());
    QCOMPARE(platform::helpFolder(dir.filePath("home"), dir.filePath("prefix/bin")), dir.filePath(expected));
}

void ProgramPathsTest::installedCopy_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("installed");
    QTest::newRow("the Windows installer's uninstaller beside it")
        << QStringList{"bin/captionpub.exe", "bin/uninstall.exe"} << true;
    QTest::newRow("a Linux package's help") << QStringList{"bin/captionpub", "share/captionpub/help/"} << true;
    QTest::newRow("a portable copy with its help beside it")
        << QStringList{"bin/captionpub.exe", "bin/help/", "share/"} << false;
    QTest::newRow("share/captionpub without help") << QStringList{"bin/captionpub", "share/captionpub/"} << false;
    QTest::newRow("a folder named like the uninstaller") << QStringList{"bin/uninstall.exe/"} << false;
}

void ProgramPathsTest::installedCopy()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, installed);
    QTemporaryDir root;
    lay(root.path(), entries);
    QCOMPARE(platform::isInstalledCopy(QDir(root.path()).filePath("bin")), installed);
}

QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "test_program_paths.moc"
