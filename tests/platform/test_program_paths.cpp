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
        if (QDir(candidate).exists() && !probe.open(QIODevice::WriteOnly))
            return candidate;
    }
    return {};
}

// Where the settings of each user go, as the system names it.
QString perUserDataFolder()
{
#ifdef Q_OS_WIN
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
    void writableProgramFolderIsPortable();
    void installedCopyKeepsSettingsPerUser();
};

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
    QVERIFY(QFileInfo(expected).isDir());
}

QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "test_program_paths.moc"
