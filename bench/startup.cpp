// Start-up against two bare Qt windows of the same size, an empty one and
// one showing a line of Chinese text (what any Chinese window pays for its
// fonts), each launched as its own process several times in turn: launch to
// the first paint, launch to the moment from which keys are taken at once,
// and peak memory. captionpub starts on a temporary home whose COM1 is a
// captionsim, so its port test opens and closes a real pseudo-terminal.
//   bench_startup [rounds]
//
// The same under Wine, both sides cross-built for Windows in one build
// folder and started by `wine` in one prefix (WINEPREFIX, WINEPATH from the
// environment) on the platform given: captionpub.exe against this program's
// own bare windows. Every figure runs from the `wine` command to the event,
// so it includes Wine's start of a process (its loader, the DLLs, the
// connection to a wineserver already running), which both sides pay alike.
// COM1 is this captionsim's TCP port: Wine hands a pseudo-terminal's answers
// over a probe late. Times come on the wall clock (see StartupProbe). A
// fourth launch, of this program to its main only, shows how much of each
// figure is Wine's start of a process rather than the program's own work.
//   bench_startup --wine <windows build folder> <offscreen|windows> [rounds]

#include "platform/process_memory.h"
#include "shell/main_window.h"
#include "ratio_line.h"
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
#include <functional>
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

bool RunOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, Launch &out,
             bool wall = false)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 startUs = wall ? widgets::StartupProbe::wallUs() : widgets::StartupProbe::nowUs();
    child.start(program, arguments);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    static const QRegularExpression line(
        QStringLiteral("startup shown_us=(\\d+) input_us=(\\d+) peak_kb=(\\d+) keys=\\d+ late=(\\d+)"));
    const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(child.readAllStandardOutput()));
    if (!m.hasMatch() || m.captured(2).toLongLong() == 0)
        return false;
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

// Medians of one program's launches.
struct Series {
    QList<double> shown, input, peak;
    int late = 0;

    void add(const Launch &launch)
    {
        shown << launch.shownMs;
        input << launch.inputMs;
        peak << launch.peakMb;
        late += launch.late;
    }
};

// captionsim on a temporary home as COM1, by its pseudo-terminal or its TCP
// port.
struct Device {
    QProcess sim;
    QTemporaryDir home;

    bool start(const QString &simPath, bool tcp)
    {
        sim.start(simPath, {"--headless", "-a", "1", "--idle-timeout", "600"});
        if (!sim.waitForStarted(10000))
            return false;
        while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
        }
        const QJsonObject info = QJsonDocument::fromJson(sim.readLine()).object();
        const QString port = tcp ? QStringLiteral("tcp://") + info.value("tcp").toString() : info.value("pty").toString();
        if (port.isEmpty() || port == QStringLiteral("tcp://"))
            return false;
        sim.setStandardOutputFile(QProcess::nullDevice());
        QDir(home.path()).mkpath(QStringLiteral("savefiles"));
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(QDir(home.path()).filePath(QStringLiteral("savefiles/") + name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        return write(QStringLiteral("PORTS.TXT"), "COM1=" + port.toLocal8Bit())
            && write(QStringLiteral("COM.TXT"), "1");
    }

    ~Device()
    {
        sim.terminate();
        sim.waitForFinished(5000);
    }
};

// Launches of each program in turn, round after round. Each round begins
// with the next program, so that none always follows the same one (under
// Wine a launch right after captionpub.exe's exit starts slower).
bool Measure(int rounds, QList<Series> &series, const std::function<bool(int which, Launch &)> &launch)
{
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < series.size(); ++turn) {
            const int which = int((round + turn) % series.size());
            Launch one;
            if (!launch(which, one)) {
                std::fprintf(stderr, "a launch did not report its start-up\n");
                return false;
            }
            series[which].add(one);
        }
    }
    return true;
}

// Start-up under Wine: see the top of this file.
int Wine(const QString &windowsBuild, const QString &platform, int rounds)
{
    const QString bareExe = QDir(windowsBuild).filePath(QStringLiteral("bench/bench_startup.exe"));
    const QString programExe = QDir(windowsBuild).filePath(QStringLiteral("captionpub.exe"));
    if (!QFile::exists(bareExe) || !QFile::exists(programExe)) {
        std::fprintf(stderr, "no %s or %s\n", qPrintable(bareExe), qPrintable(programExe));
        return 1;
    }
    Device device;
    if (!device.start(QStringLiteral(CAPTIONPUB_BIN_DIR) + QStringLiteral("/captionsim"), true))
        return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAPTIONPUB_STARTUP_PROBE"), QStringLiteral("wall"));
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("CAPTIONPUB_HOME"), device.home.path());
    const QStringList platformArguments{QStringLiteral("-platform"), platform};
    const auto launch = [&](int which, Launch &out) {
        if (which == 2)
            return RunOnce(QStringLiteral("wine"), QStringList{programExe} + platformArguments, programEnv, out, true);
        static const char *const bareModes[] = {"--bare", "--bare-chinese", "", "--entered"};
        return RunOnce(QStringLiteral("wine"), QStringList{bareExe, QString::fromLatin1(bareModes[which])} + platformArguments,
                       env, out, true);
    };
    // The first launches fill the caches; they are not counted.
    QList<Series> runs(4);   // bare, with Chinese, captionpub.exe, Wine's start of a process
    if (!Measure(1, runs, launch))
        return 1;
    runs = QList<Series>(4);
    if (!Measure(rounds, runs, launch))
        return 1;
    const Series &bare = runs[0], &chinese = runs[1], &program = runs[2];
    const double entered = Median(runs[3].shown);

    const QByteArray p = platform.toLatin1();
    std::printf("start-up under Wine over %d launches each (medians), platform %s, from the wine command on\n", rounds,
                p.constData());
    std::printf("  to main of the bare program (Wine's start of a process, the Qt DLLs loaded): %.1f ms\n", entered);
    std::printf("  bare Qt window:  shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(bare.shown),
                Median(bare.input), Median(bare.peak));
    std::printf("  with Chinese:    shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(chinese.shown),
                Median(chinese.input), Median(chinese.peak));
    std::printf("  captionpub.exe:  shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB (%d keys held back)\n",
                Median(program.shown), Median(program.input), Median(program.peak), program.late);
    const auto ratio = [&](const char *what, double value, const char *compared) {
        const QByteArray key = "startup_wine_" + p + "_" + what;
        const QByteArray text = QByteArray(compared) + ", Wine, " + p;
        bench::PrintRatio(key.constData(), value, text.constData());
    };
    ratio("shown", Median(program.shown) / Median(bare.shown), "launch to shown window, captionpub.exe / bare Qt window");
    ratio("input", Median(program.input) / Median(bare.input),
          "launch to keys taken at once, captionpub.exe / bare Qt window");
    ratio("shown_chinese", Median(program.shown) / Median(chinese.shown),
          "launch to shown window, captionpub.exe / bare Qt window with a line of Chinese");
    ratio("input_chinese", Median(program.input) / Median(chinese.input),
          "launch to keys taken at once, captionpub.exe / bare Qt window with a line of Chinese");
    if (Median(program.shown) > entered && Median(chinese.shown) > entered)
        ratio("shown_chinese_after_main", (Median(program.shown) - entered) / (Median(chinese.shown) - entered),
              "the same without the bare program's launch to main");
    ratio("peak_memory_chinese", Median(program.peak) / Median(chinese.peak),
          "peak working set, captionpub.exe / bare Qt window with a line of Chinese");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Reports at once and leaves: how long a launch takes to get here, the
    // part of a start-up no program's own work is in.
    if (argc > 1 && qstrcmp(argv[1], "--entered") == 0) {
        const qint64 us = qgetenv("CAPTIONPUB_STARTUP_PROBE") == "wall" ? widgets::StartupProbe::wallUs()
                                                                          : widgets::StartupProbe::nowUs();
        std::printf("startup shown_us=%lld input_us=%lld peak_kb=%lld keys=0 late=0\n", static_cast<long long>(us),
                    static_cast<long long>(us), static_cast<long long>(platform::ProcessMemoryKb("VmHWM")));
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return Bare(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--bare-chinese") == 0)
        return Bare(argc, argv, true);
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--wine") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: bench_startup --wine <windows build folder> <offscreen|windows> [rounds]\n");
            return 2;
        }
        return Wine(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc > 4 ? qMax(1, atoi(argv[4])) : 9);
    }
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 9;
    const QString binDir = QStringLiteral(CAPTIONPUB_BIN_DIR);

    Device device;
    if (!device.start(binDir + QStringLiteral("/captionsim"), false))
        return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CAPTIONPUB_STARTUP_PROBE"), QStringLiteral("1"));
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("CAPTIONPUB_HOME"), device.home.path());

    QList<Series> runs(3);   // bare, with Chinese, captionpub
    const auto launch = [&](int which, Launch &out) {
        if (which == 2)
            return RunOnce(binDir + QStringLiteral("/captionpub"), {}, programEnv, out);
        return RunOnce(QCoreApplication::applicationFilePath(),
                       {which == 0 ? QStringLiteral("--bare") : QStringLiteral("--bare-chinese")}, env, out);
    };
    if (!Measure(rounds, runs, launch))
        return 1;

    std::printf("start-up over %d launches each (medians), platform %s\n", rounds,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  bare Qt window:  shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(runs[0].shown),
                Median(runs[0].input), Median(runs[0].peak));
    std::printf("  with Chinese:    shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB\n", Median(runs[1].shown),
                Median(runs[1].input), Median(runs[1].peak));
    std::printf("  captionpub:      shown %.1f ms, keys taken from %.1f ms, peak %.1f MiB (%d keys held back)\n",
                Median(runs[2].shown), Median(runs[2].input), Median(runs[2].peak), runs[2].late);
    std::printf("ratio startup_shown %.2f launch to shown window, captionpub / bare Qt window\n",
                Median(runs[2].shown) / Median(runs[0].shown));
    std::printf("ratio startup_input %.2f launch to keys taken at once, captionpub / bare Qt window\n",
                Median(runs[2].input) / Median(runs[0].input));
    std::printf("ratio startup_peak_memory %.2f peak resident memory, captionpub / bare Qt window\n",
                Median(runs[2].peak) / Median(runs[0].peak));
    std::printf("ratio startup_shown_chinese %.2f launch to shown window, captionpub / bare Qt window with a line "
                "of Chinese\n",
                Median(runs[2].shown) / Median(runs[1].shown));
    std::printf("ratio startup_input_chinese %.2f launch to keys taken at once, captionpub / bare Qt window with a "
                "line of Chinese\n",
                Median(runs[2].input) / Median(runs[1].input));
    std::printf("ratio startup_peak_memory_chinese %.2f peak resident memory, captionpub / bare Qt window with a "
                "line of Chinese\n",
                Median(runs[2].peak) / Median(runs[1].peak));
    return 0;
}
