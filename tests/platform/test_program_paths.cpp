/*
 * Checks which folder the program takes as its own and where settings and help lie from there. The
 * tests prepare folders, mostly under a temporary root, and compare the answers of the platform
 * functions with the layout. State is shared through the process: CAPTIONPUB_HOME, XDG_DATA_HOME
 * and the application names outlive the test that set them, so a test must set what it depends on
 * before asking. The last test removes CAPTIONPUB_HOME to reach the choice made from the
 * executable's folder.
 */
#include "platform/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A folder in which no file can be made, whoever asks (root included): /proc
// on Linux, and the same folder as Wine shows it to a Windows program.
QString unwritableFolder()
{
    for (const QString &candidate : {QStringLiteral("/proc"), QStringLiteral("Z:/proc")}) {
        QFile probe(QDir(candidate).filePath(QStringLiteral("captionpub-probe")));
        // The existence check comes first because a missing folder would refuse the file too and
        // pass for an unwritable one. An actual attempt to create a file is what counts, since
        // root gets past permission bits.
        if (QDir(candidate).exists() && !probe.open(QIODevice::WriteOnly))
            return candidate;
    }
    return {};
}

// Where the settings of each user go, as the system names it.
QString perUserDataFolder()
{
#ifdef Q_OS_WIN
    // APPDATA holds backslashes while Qt's paths use forward slashes, so without the conversion
    // the comparison would fail. The name appears twice because Qt appends the organization and
    // then the application name, both captionpub here.
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"))
           + QStringLiteral("/captionpub/captionpub");
#else
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/captionpub/captionpub");
#endif
}
} // namespace

class ProgramPathsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFolderBesideTheProgram();
    void foldersCopiedFromWindowsAreFoundWhateverTheirCase();
    void helpFolderLookup_data();
    void helpFolderLookup();
    void installedCopy_data();
    void installedCopy();
    void writableProgramFolderIsPortable();
    void installedCopyKeepsSettingsPerUser();
    void writableInstalledCopyKeepsSettingsPerUser();
    void chosenFolderKeepsItsName();
};

namespace {
// Makes the folders (relative to root) and the empty files (a name ending
// in a slash is a folder).
void lay(const QString &root, const QStringList &entries)
{
    // An entry such as home/ is made as a folder; for bin/uninstall.exe the parent bin is made
    // first, then the empty file. A failed QVERIFY here marks the running test as failed but
    // returns from this helper alone, so the test itself goes on.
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
    // The first three rows take away the winner one at a time, which fixes the order: the program
    // folder, beside the executable, then share/captionpub under the parent of the executable's
    // folder.
    QTest::newRow("the program folder's own first")
        << QStringList{"home/Help/", "prefix/bin/help/", "prefix/share/captionpub/help/"} << "home/Help";
    QTest::newRow("beside the executable (the build folder, a portable copy)")
        << QStringList{"home/", "prefix/bin/help/", "prefix/share/captionpub/help/"} << "prefix/bin/help";
    QTest::newRow("installed by a Linux package")
        << QStringList{"home/", "prefix/bin/", "prefix/share/captionpub/help/"} << "prefix/share/captionpub/help";
    QTest::newRow("a file named help is no folder")
        << QStringList{"home/help", "prefix/bin/", "prefix/share/captionpub/help/"} << "prefix/share/captionpub/help";
    // No help folder exists here, yet a path is still returned, so an answer is no proof that the
    // folder is there.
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
    // Either sign is enough: a file uninstall.exe beside the program, or the folder
    // share/captionpub/help next to bin. The false rows are near misses of both.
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

void ProgramPathsTest::writableProgramFolderIsPortable()
{
    QTemporaryDir exeDir;
    QCOMPARE(platform::programFolderFor(exeDir.path()), exeDir.path());
    // The probe leaves nothing behind.
    QCOMPARE(QDir(exeDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void ProgramPathsTest::installedCopyKeepsSettingsPerUser()
{
    const QString readOnly = unwritableFolder();
    if (readOnly.isEmpty())
        QSKIP("no folder here refuses new files to this user");
    // Qt builds AppDataLocation from these two names, so they must be set before the path is asked
    // for.
    QCoreApplication::setApplicationName(QStringLiteral("captionpub"));
    QCoreApplication::setOrganizationName(QStringLiteral("captionpub"));
#ifndef Q_OS_WIN
    // A user whose home has a Chinese name.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("用户/数据")).toUtf8());
#endif
    const QString expected = perUserDataFolder();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), expected);

    QCOMPARE(platform::programFolderFor(readOnly), expected);
    // On Linux the data folder lies under a fresh temporary root where nothing has made it yet, so
    // programFolderFor has to create it.
    QVERIFY(QFileInfo(expected).isDir());
}

// A per-user install is writable, yet its settings must outlive an
// uninstall: the uninstaller beside the program sends them to the user's folder.
void ProgramPathsTest::writableInstalledCopyKeepsSettingsPerUser()
{
    QCoreApplication::setApplicationName(QStringLiteral("captionpub"));
    QCoreApplication::setOrganizationName(QStringLiteral("captionpub"));
    QTemporaryDir root;
#ifndef Q_OS_WIN
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath(QStringLiteral("data")).toUtf8());
#endif
    lay(root.path(), {"bin/captionpub.exe", "bin/uninstall.exe"});
    const QString bin = QDir(root.path()).filePath("bin");
    QCOMPARE(platform::programFolderFor(bin), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Removing this one file turns the same folder back into a portable copy, which shows that the
    // uninstaller alone decided the answer above.
    QFile::remove(QDir(bin).filePath("uninstall.exe"));
    QCOMPARE(platform::programFolderFor(bin), bin);
}

// captionctl --home: the folder is taken as text, whatever the system's code
// page; a later change of CAPTIONPUB_HOME (a test, a script) still wins.
void ProgramPathsTest::chosenFolderKeepsItsName()
{
    QTemporaryDir root;
    const QString chosen = QDir(root.path()).filePath(QStringLiteral("用户/字幕 €"));
    QVERIFY(QDir().mkpath(chosen));
    // In a full run CAPTIONPUB_HOME still holds the folder of an earlier test, and the chosen
    // folder must win over it.
    platform::setProgramFolder(chosen);
    QCOMPARE(platform::programFolder(), chosen);
    QCOMPARE(platform::settingsFolder(), chosen + QStringLiteral("/savefiles"));

    const QString other = QDir(root.path()).filePath(QStringLiteral("other"));
    qputenv("CAPTIONPUB_HOME", QFile::encodeName(other));
    QCOMPARE(platform::programFolder(), other);
    qunsetenv("CAPTIONPUB_HOME");
    // With the variable gone the chosen folder does not come back; the choice falls to the
    // executable's folder.
    QCOMPARE(platform::programFolder(), platform::programFolderFor(QCoreApplication::applicationDirPath()));
}

// applicationDirPath needs an application object, which this main creates and an appless one would
// not.
QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "test_program_paths.moc"
