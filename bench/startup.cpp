// Start-up against two bare Qt windows of the same size, an empty one and
// one showing a line of Chinese text (what any Chinese window pays for its
// fonts), each launched as its own process several times in turn: launch to
// the first paint, launch to the moment from which keys are taken at once,
// and peak memory. captionpub starts on a temporary home whose COM1 is a
// captionsim, so its port test opens and closes a real pseudo-terminal.
//   bench_startup [rounds]

#include "shell/main_window.h"
#include "widgets/startup_probe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// What one launch yields, in units for printing: milliseconds counted from just before the process
// was started, and MiB. RunOnce fills it whole or leaves it untouched.
struct Launch {
    double shownMs = 0;
    double inputMs = 0;
    double peakMb = 0;
    int late = 0;
};

// Takes the list by value, so sorting leaves the caller's order alone. With an even count it takes
// the upper of the two middle values: 10, 20, 30, 40 gives index 2, so 30. An empty list gives 0.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Runs one program to its end and reads its figures from the line it prints on stdout. False means
// there is no usable measurement, and out then keeps its old values.
bool RunOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, Launch &out)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    // Read before start(), so the cost of creating the process counts too. The child reports
    // absolute times that are subtracted from this one, so both processes must read the same
    // clock.
    const qint64 startUs = widgets::StartupProbe::nowUs();
    child.start(program, arguments);
    // The child has to exit by itself within 30 s. One that does not is killed and waited for, so
    // that it does not run on beside a later launch.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    // Static, so the pattern is compiled once for all launches. The keys figure is matched but not
    // captured, which makes late group 4.
    static const QRegularExpression line(
        QStringLiteral("startup shown_us=(\\d+) input_us=(\\d+) peak_kb=(\\d+) keys=\\d+ late=(\\d+)"));
    const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(child.readAllStandardOutput()));
    // An input time of 0 counts as no report; subtracting the start from it would give a large
    // negative figure.
    if (!m.hasMatch() || m.captured(2).toLongLong() == 0)
        return false;
    // Microseconds to milliseconds: a start at 5000000 and a first paint at 5182000 give 182.0 ms.
    out.shownMs = (m.captured(1).toLongLong() - startUs) / 1000.0;
    out.inputMs = (m.captured(2).toLongLong() - startUs) / 1000.0;
    out.peakMb = m.captured(3).toLongLong() / 1024.0;
    out.late = m.captured(4).toInt();
    return true;
}

int Bare(int argc, char *argv[], bool chinese)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(shell::MainWindow::fixedClientSize());
    // Added before show(), so the text's font work falls within the measured start-up. The window
    // owns the label.
    if (chinese) {
        auto *line = new QLabel(QStringLiteral("欢迎收看本台节目，今日新闻播报"), &window);
        line->move(20, 20);
    }
    new widgets::StartupProbe(&window);
    window.show();
    return app.exec();
}

} // namespace

// The benchmark launches itself with --bare or --bare-chinese for the two comparison windows.
// Those arguments are checked first because Bare creates its own QApplication, and a process may
// hold only one application object.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return Bare(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--bare-chinese") == 0)
        return Bare(argc, argv, true);
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and so one round. The default is odd, which gives the
    // median a true middle value.
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 9;
    const QString binDir = QStringLiteral(CAPTIONPUB_BIN_DIR);

    QProcess sim;
    sim.start(binDir + QStringLiteral("/captionsim"), {"--headless", "-a", "1", "--idle-timeout", "600"});
    if (!sim.waitForStarted(10000))
        return 1;
    // Waits for a whole first line. Ten seconds without output also end the loop; the name parsed
    // below is then empty and the run stops.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString pty = QJsonDocument::fromJson(sim.readLine()).object().value("pty").toString();
    if (pty.isEmpty())
        return 1;
    sim.setStandardOutputFile(QProcess::nullDevice());

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("savefiles"));
    // True only when every byte was accepted, so a short write stops the benchmark before anything
    // is measured.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(home.path()).filePath(QStringLiteral("savefiles/") + name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!write(QStringLiteral("PORTS.TXT"), "COM1=" + pty.toLocal8Bit()) || !write(QStringLiteral("COM.TXT"), "1"))
        return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CAPTIONPUB_STARTUP_PROBE"), QStringLiteral("1"));
    // Copied after the probe variable is set, so captionpub gets it as well; the temporary home
    // goes to captionpub alone.
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("CAPTIONPUB_HOME"), home.path());

    QList<double> bareShown, bareInput, barePeak, chineseShown, chineseInput, chinesePeak, shown, input, peak;
    int late = 0;
    // The three programs take turns within each round, so a slow change in the machine's load
    // touches all of them about equally.
    for (int round = 0; round < rounds; ++round) {
        Launch bare, chinese, program;
        // The first failed launch ends the whole run, so the medians always rest on the same
        // number of launches for each program.
        if (!RunOnce(QCoreApplication::applicationFilePath(), {"--bare"}, env, bare)
            || !RunOnce(QCoreApplication::applicationFilePath(), {"--bare-chinese"}, env, chinese)
            || !RunOnce(binDir + QStringLiteral("/captionpub"), {}, programEnv, program)) {
            std::fprintf(stderr, "a launch did not report its start-up\n");
            return 1;
        }
        bareShown << bare.shownMs;
        bareInput << bare.inputMs;
        barePeak << bare.peakMb;
        chineseShown << chinese.shownMs;
        chineseInput << chinese.inputMs;
        chinesePeak << chinese.peakMb;
        shown << program.shownMs;
        input << program.inputMs;
        peak << program.peakMb;
        // A total over all rounds, not a median like the other figures.
        late += program.late;
    }
    // Kept running until here because every captionpub launch opens its pseudo-terminal.
    sim.terminate();
    sim.waitForFinished(5000);

    std::printf("start-up over %d launches each (medians), platform %s\n", rounds,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  bare Qt window:  shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(bareShown),
                Median(bareInput), Median(barePeak));
    std::printf("  with Chinese:    shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(chineseShown),
                Median(chineseInput), Median(chinesePeak));
    std::printf("  captionpub:      shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB (%d keys held back)\n",
                Median(shown), Median(input), Median(peak), late);
    // A ratio of two medians, not a median of per-round ratios: 300 ms against 150 ms prints 2.00.
    std::printf("ratio startup_shown %.2f launch to shown window, captionpub / bare Qt window\n",
                Median(shown) / Median(bareShown));
    std::printf("ratio startup_input %.2f launch to keys taken at once, captionpub / bare Qt window\n",
                Median(input) / Median(bareInput));
    std::printf("ratio startup_peak_memory %.2f peak resident memory, captionpub / bare Qt window\n",
                Median(peak) / Median(barePeak));
    std::printf("ratio startup_shown_chinese %.2f launch to shown window, captionpub / bare Qt window with a line "
                "of Chinese\n",
                Median(shown) / Median(chineseShown));
    std::printf("ratio startup_input_chinese %.2f launch to keys taken at once, captionpub / bare Qt window with a "
                "line of Chinese\n",
                Median(input) / Median(chineseInput));
    std::printf("ratio startup_peak_memory_chinese %.2f peak resident memory, captionpub / bare Qt window with a "
                "line of Chinese\n",
                Median(peak) / Median(chinesePeak));
    // The figures do not affect the exit code; only a failed set-up or launch returns 1.
    return 0;
}
