#include "platform/program_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class ProgramPathsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFolderBesideTheProgram();
    void foldersCopiedFromWindowsAreFoundWhateverTheirCase();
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

QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "test_program_paths.moc"
