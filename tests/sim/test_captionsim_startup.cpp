// captionsim started where there is no window system at all: help, a
// mistyped option and headless runs must not need one.

#include "platform/pseudo_terminal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// captionsim from the build folder, with every way to a display removed.
void prepare(QProcess &process, const QStringList &arguments, const QTemporaryDir &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited platform such as offscreen would let a program that needs a display pass
    // unnoticed.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Where Qt wants one, so that its notice about a missing one does not
    // hide what the program itself says.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    // Without the variable the program is looked for in the current folder.
    process.setProgram(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QStringLiteral(".")) + "/captionsim");
    process.setArguments(arguments);
}

// Gives one object for each line that is not blank. A line that is not JSON is kept as an empty
// object, so stray output at the end still fails the check on the last line's type.
QList<QJsonObject> jsonLines(const QByteArray &output)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : output.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

} // namespace

// Runs captionsim as a child process and judges it by its exit code and its two output streams.
// The first pair of slots covers runs that end by themselves, the second pair headless runs that
// have to be stopped or time out.
class CaptionsimStartupTest : public QObject {
    Q_OBJECT
private slots:
    void withoutDisplay_data();
    void withoutDisplay();
    void headlessWithoutDisplay_data();
    void headlessWithoutDisplay();
};

void CaptionsimStartupTest::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Text that standard output must contain; when empty, standard output is not checked. The err
    // column is stricter: it is the whole of standard error, and empty means that nothing may be
    // written there.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "  --headless " << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "  --fault <fault> " << "";
    // Where the program reaches the devices: on Windows only TCP.
    QTest::newRow("--help, endpoints") << QStringList{"--help"} << 0
        << (platform::PseudoTerminal::supported()
                ? "Prints one JSON line with the pseudo-terminal path and the TCP port,"
                : "This system has no pseudo-terminal: it listens on TCP only")
        << "";
    QTest::newRow("mistyped option") << QStringList{"--headles"} << 1 << ""
                                     << "captionsim: Unknown option 'headles'.";
    // A well-formed option with a value out of range ends with 2, while an option that cannot be
    // parsed ends with 1.
    QTest::newRow("bad baud code, headless") << QStringList{"--headless", "--baud-code", "9"} << 2 << ""
                                             << "captionsim: baud code must be 0 to 7";
}

void CaptionsimStartupTest::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Declared before the process, so the folder is removed only after the process object is gone.
    QTemporaryDir runtime;
    QProcess process;
    prepare(process, arguments, runtime);
    process.start();
    // The limit turns a program that hangs, for example by opening a window, into a failure.
    QVERIFY(process.waitForFinished(30000));
    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    if (!out.isEmpty()) {
        QVERIFY2(stdOut.startsWith(QStringLiteral("Usage: ")), qPrintable(stdOut));
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    }
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QCOMPARE(stdErr.trimmed(), err);
}

void CaptionsimStartupTest::headlessWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The cmd values of the frames expected after the ready line, in order.
    QTest::addColumn<QStringList>("frames");
    QTest::newRow("plain") << QStringList{} << QStringList{};
    // The demonstration draws its picture off screen.
    QTest::newRow("demonstration") << QStringList{"--demo"} << QStringList{"0x20", "0x22", "0x88"};
}

void CaptionsimStartupTest::headlessWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, frames);
    QTemporaryDir runtime;
    QProcess process;
    // Without a pseudo-terminal (Windows) the devices listen on TCP, and as
    // no signal stops the program there, its idle timeout does.
    const bool pty = platform::PseudoTerminal::supported();
    // With a pseudo-terminal the 60 s are only a backstop, as the test ends the program itself.
    // Otherwise the run lasts until the 2 s have passed.
    QStringList base{"--headless", "--idle-timeout", pty ? "60" : "2", "-a", "9"};
    if (pty)
        base << "--no-tcp";
    prepare(process, base + arguments, runtime);
    process.start();
    QVERIFY(process.waitForStarted(10000));
    // Output may arrive in parts, so this waits for a whole line. It gives up when 10 s bring
    // nothing new, and the check on the type then fails.
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    // Takes only the first line; the rest stays buffered for jsonLines() below.
    const QJsonObject ready = QJsonDocument::fromJson(process.readLine()).object();
    QCOMPARE(ready.value("type").toString(), QStringLiteral("ready"));
    if (pty) {
        QVERIFY(ready.value("pty").toString().startsWith(QStringLiteral("/dev/pts/")));
        QCOMPARE(ready.value("tcp").toString(), QString());
    } else {
        QCOMPARE(ready.value("pty").toString(), QString());
        QVERIFY(ready.value("tcp").toString().startsWith(QStringLiteral("127.0.0.1:")));
    }
    QCOMPARE(ready.value("devices").toArray().at(0).toObject().value("address").toInt(), 9);

    // On Unix this sends SIGTERM. The program has to catch it and leave with 0, since dying from
    // the signal would count as a crash exit.
    if (pty)
        process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QList<QJsonObject> lines = jsonLines(process.readAllStandardOutput());
    QVERIFY(!lines.isEmpty());
    // The demonstration's three frames must be reported even though the stop follows right after
    // the ready line.
    QStringList heard;
    for (const QJsonObject &o : lines)
        if (o.value("type").toString() == QLatin1String("frame"))
            heard << o.value("cmd").toString();
    QCOMPARE(heard, frames);
    // A state line closes the output, also after a stop by signal.
    QCOMPARE(lines.last().value("type").toString(), QStringLiteral("state"));
    QCOMPARE(lines.last().value("devices").toArray().at(0).toObject().value("address").toInt(), 9);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
}

// Creates no GUI application, so the test itself runs without a display too.
QTEST_GUILESS_MAIN(CaptionsimStartupTest)
#include "test_captionsim_startup.moc"
