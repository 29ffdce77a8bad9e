// What the three programs tell about themselves from a command line, as
// scripts and the release checks ask: the version, and where captionpub keeps
// its files and finds its help. Exact output, no window.

#include "captionpub_version.h"
#include "devices/help_topics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    // Stays -1 when the program cannot be started, runs too long or crashes, so comparing the
    // status with 0 catches those cases too.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program from the build folder and blocks until it ends, for at most 60 seconds. A failed
// start also ends the wait with false, so it gives the same empty result as a timeout.
Run Start(const QString &program, const QStringList &args, const QString &home = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With an empty home, any CAPTIONPUB_HOME of the test's own environment is passed on
    // unchanged.
    if (!home.isEmpty())
        env.insert(QStringLiteral("CAPTIONPUB_HOME"), home);
    process.setProcessEnvironment(env);
    process.setProgram(QDir(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR")).filePath(program));
    process.setArguments(args);
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        return {};
    }
    // The exit code means something only after a normal exit; a crash is turned into -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The programs write text-mode output: CR LF on Windows.
QByteArray Lines(QByteArray text)
{
#ifdef Q_OS_WIN
    // The text must come with bare LF: a CR LF already in it would become CR CR LF.
    text.replace("\n", "\r\n");
#endif
    return text;
}

QByteArray Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

class ProgramInfoTest : public QObject {
    Q_OBJECT
private slots:
    void versionIsThreeNumbers();
    void version_data();
    void version();
    void versionAfterDoubleDashIsCaptionText();
    void captionctlHelpListsVersion();
    void folders_data();
    void folders();
};

void ProgramInfoTest::versionIsThreeNumbers()
{
    // The anchors refuse anything around the three numbers: 1.2.3 matches, 1.2 and 1.2.3-rc1 do
    // not.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                .match(QStringLiteral(CAPTIONPUB_VERSION))
                .hasMatch());
}

void ProgramInfoTest::version_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("captionctl") << "captionctl" << QStringList{"--version"};
    // The version is expected alone here and in the next row, although a port or a command comes
    // before the option.
    QTest::newRow("captionctl, among options") << "captionctl" << QStringList{"--port", "COM3", "--version"};
    QTest::newRow("captionctl, after a command") << "captionctl" << QStringList{"send", "scroll", "--version"};
    QTest::newRow("captionsim") << "captionsim" << QStringList{"--version"};
    QTest::newRow("captionsim -v") << "captionsim" << QStringList{"-v"};
    QTest::newRow("captionpub") << "captionpub" << QStringList{"--version"};
}

void ProgramInfoTest::version()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const Run run = Start(program, arguments);
    QCOMPARE(run.status, 0);
    // The macro has to be a string literal, as it is joined to the neighbouring literals at
    // compile time.
    QCOMPARE(run.out, Lines(program.toUtf8() + " " CAPTIONPUB_VERSION "\n"));
    QCOMPARE(run.err, QByteArray());
}

void ProgramInfoTest::versionAfterDoubleDashIsCaptionText()
{
    const Run run = Start("captionctl", {"--dry-run", "send", "scroll", "--", "--version"});
    QCOMPARE(run.status, 0);
    // The text has nine characters of two bytes each, so the size ends in 0x12 = 18. Each
    // character is A3 followed by its ASCII code plus 0x80: "-" is 2D and gives AD, "v" is 76 and
    // gives F6.
    QCOMPARE(run.out, Lines("5A 5B FF 22 00 00 00 00 12 A3 AD A3 AD A3 F6 A3 E5 A3 F2 A3 F3 A3 E9 A3 EF A3 EE"
                            "  # scroll caption: scroll caption refresh, large font: "
                            "－－ｖｅｒｓｉｏｎ\n"));
}

void ProgramInfoTest::captionctlHelpListsVersion()
{
    const Run run = Start("captionctl", {"--help"});
    QCOMPARE(run.status, 0);
    // The blank line at the end of the expected text makes --version the last entry of its block;
    // the rest of the help may change freely.
    QVERIFY2(run.out.contains(Lines("  --help              帮助；captionctl 命令 --help 显示该命令的帮助\n"
                                    "  --version           显示版本号\n\n")),
             run.out.constData());
}

// captionpub --folders with the program folder chosen by CAPTIONPUB_HOME:
// the help of the program folder when it has any, else the build folder's.
void ProgramInfoTest::folders_data()
{
    QTest::addColumn<QStringList>("ownHelpFiles");
    QTest::addColumn<bool>("ownHelp");
    QTest::addColumn<int>("found");
    QTest::newRow("help beside the program") << QStringList{} << false << 8;
    // A help folder of its own wins even when incomplete: the count is 2, not filled up to 8 from
    // the build folder.
    QTest::newRow("two topics in the program folder's help")
        << QStringList{"other_readme.txt", "EDIT_ADDR_README.TXT"} << true << 2;
}

void ProgramInfoTest::folders()
{
    QFETCH(QStringList, ownHelpFiles);
    QFETCH(bool, ownHelp);
    QFETCH(int, found);
    QTemporaryDir home;
    const QDir homeDir(home.path());
    if (ownHelp)
        QVERIFY(homeDir.mkdir("help"));
    // Empty files are enough, as only their presence counts. The help folder must exist first,
    // because opening a file does not create its folder; without one the list is empty and the
    // loop does nothing.
    for (const QString &name : ownHelpFiles) {
        QFile file(homeDir.filePath("help/" + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The build folder's help as the program names it: the path the system
    // resolves (a drive letter on Windows).
    const QString help = ownHelp
        ? homeDir.filePath("help")
        : QFileInfo(QDir(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR")).filePath("help")).canonicalFilePath();
    // The expected output below has this 8 written into its text, so a change in the number of
    // topics is reported here first.
    QCOMPARE(devices::kHelpFileNames.size(), 8);

    const Run run = Start("captionpub", {"--folders"}, home.path());
    QCOMPARE(run.status, 0);
    // The settings folder is named in the output although the test never creates it.
    QCOMPARE(run.out, Lines("程序文件夹：" + Native(home.path()) + "\n设置文件夹：" + Native(homeDir.filePath("savefiles"))
                            + "\n帮助文件夹：" + Native(help) + "（8 个帮助文件中找到 " + QByteArray::number(found)
                            + " 个）\n"));
    QCOMPARE(run.err, QByteArray());
}

QTEST_GUILESS_MAIN(ProgramInfoTest)
#include "test_program_info.moc"
