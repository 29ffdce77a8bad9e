// How long the window goes without its event loop during the two longest
// waits of maintenance: the font library's erase (the device takes seconds
// before it acknowledges) and the parameter readback trying the rates. Runs
// against captionsim on a pseudo-terminal at wire speed with the real clock;
// a 10 ms timer ticks and the window is asked to repaint every 10 ms. Prints
// the longest gap between the ticks and between the window's paints for each,
// with the window thread's own CPU time and its wait for a CPU (the
// machine's load) in the longest gap, and the same window's longest time
// without painting when idle for as long (the machine's own floor). BENCH_GAPS=1 lists every gap near a
// frame on stderr, with the event loop's polls in it (see PollTrace);
// BENCH_STALLS=1 adds the machine's own stalls (see
// StallWatch).
//
//   bench_maintenance_responsiveness [erase ms (default 3000)] [captionsim]

#include "bench_support.h"

#include "devices/font_library.h"
#include "devices/readback.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Gaps {
    qint64 longest = 0;
    int ticks = 0;
    double seconds = 0;
    double noPaintMs = 0;   // the longest time between the window's paints
    double noPaintEndS = 0; // when it ended, from the start
    int paints = 0;
    double idleNoPaintMs = 0;   // the same window idle as long: the machine's floor
    // The window thread's own work and its wait for a CPU in the longest
    // gap between ticks, and over the whole run.
    bench::ThreadTimes longestTimes;
    bench::ThreadTimes total;
    std::string machine;   // the machine's own stalls while the window did not paint
};

void PrintGaps(const Gaps &gaps)
{
    std::printf("  window: longest time without painting %.1f ms (ending %.3f s in; %d paints)\n", gaps.noPaintMs,
                gaps.noPaintEndS, gaps.paints);
    std::printf("  window thread: longest gap between ticks %.1f ms on the CPU, %.1f ms waiting for one; "
                "over the run %.2f s on the CPU, %.2f s waiting, %lld wake-ups\n",
                gaps.longestTimes.cpuUs / 1000.0, gaps.longestTimes.waitingUs / 1000.0, gaps.total.cpuUs / 1e6,
                gaps.total.waitingUs / 1e6, static_cast<long long>(gaps.total.slices));
    if (!gaps.machine.empty())
        std::printf("  the machine while the window did not paint: %s\n", gaps.machine.c_str());
    std::printf("  the same window idle for as long: longest time without painting %.1f ms\n", gaps.idleNoPaintMs);
}

// Runs work with a 10 ms timer ticking and the window repainting; the
// longest gap between ticks and between paints.
Gaps Measure(QWidget &window, const bench::StallWatch &stalls, const std::function<void()> &work)
{
    static const bench::PollTrace polls;
    Gaps gaps;
    bench::PaintWatch paints(window);
    const qint64 from = paints.nowNs();
    const double monotonicAtPaintZero = bench::MonotonicSeconds() - from / 1e9;
    QElapsedTimer sinceTick, total;
    QTimer painter;
    painter.setTimerType(Qt::PreciseTimer);
    const bench::ThreadTimes first = bench::ThreadTimesNow();
    bench::ThreadTimes last = first;
    QObject::connect(&painter, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const bench::ThreadTimes now = bench::ThreadTimesNow();
        const bench::ThreadTimes spent{now.cpuUs - last.cpuUs, now.waitingUs - last.waitingUs};
        last = now;
        if (gap > gaps.longest) {
            gaps.longest = gap;
            gaps.longestTimes = spent;
        }
        bench::ListGap(gap, total.elapsed(), spent, stalls, polls);
        ++gaps.ticks;
    });
    total.start();
    sinceTick.start();
    painter.start(10);
    work();
    painter.stop();
    gaps.longest = std::max(gaps.longest, sinceTick.elapsed());
    gaps.seconds = total.nsecsElapsed() / 1e9;
    const qint64 to = paints.nowNs();
    const bench::ThreadTimes end = bench::ThreadTimesNow();
    gaps.total = {end.cpuUs - first.cpuUs, end.waitingUs - first.waitingUs, end.slices - first.slices};
    gaps.noPaintMs = paints.longestGapMs(from, to);
    const qint64 endNs = paints.longestGapEndNs(from, to);
    gaps.noPaintEndS = (endNs - from) / 1e9;
    gaps.machine = stalls.within(monotonicAtPaintZero + endNs / 1e9 - gaps.noPaintMs / 1e3,
                                 monotonicAtPaintZero + endNs / 1e9);
    gaps.paints = paints.paintsBetween(from, to);
    // The machine's floor: the same window with nothing to do, as long.
    const qint64 idleFrom = paints.nowNs();
    platform::SystemClock().pause(int(gaps.seconds * 1000));
    gaps.idleNoPaintMs = paints.longestGapMs(idleFrom, paints.nowNs());
    return gaps;
}

QString StartSim(QProcess &sim, const QString &path, const QStringList &extra)
{
    sim.start(path, QStringList{"--headless", "--wire-speed", "--idle-timeout", "120"} + extra);
    if (!sim.waitForStarted(10000))
        return {};
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString pty = QJsonDocument::fromJson(sim.readLine()).object().value("pty").toString();
    sim.setStandardOutputFile(QProcess::nullDevice());
    return pty;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int eraseMs = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 3000, 10, 58000);
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CAPTIONSIM_PATH);
    QWidget window;
    window.resize(640, 480);
    window.show();

    // Expected failures (the silent channel's readback) are not news.
    bench::PrintingDialogs dialogs;
    dialogs.print = qEnvironmentVariableIsSet("BENCH_MESSAGES");
    bench::NoPrompts prompts;
    QTemporaryDir dir;
    settings::SettingsStore settings(dir.path());
    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    // Both waits start from the main window, shown long before: its first
    // paint (the backing store set up, ~10 ms of page faults) is start-up's
    // cost, measured by bench_startup, not the erase's.
    clock.pause(100);
    bench::StallWatch stalls;

    // The erase: one device that takes eraseMs to acknowledge.
    {
        QProcess sim;
        const QString pty = StartSim(sim, simPath, {"-a", "1", "--erase-ms", QString::number(eraseMs)});
        if (pty.isEmpty())
            return 1;
        devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
        bench::KeepTrafficLog(link, dir.path());
        operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
        devices::FontResult result;
        const Gaps gaps = Measure(window, stalls, [&] { result = devices::SendErase(ctx); });
        std::printf("erase acknowledged after %d ms: %s, %.2f s; longest gap between 10 ms ticks %lld ms "
                    "(%d ticks)\n",
                    eraseMs, result.outcome == devices::FontOutcome::Done ? "done" : "NOT done",
                    gaps.seconds, static_cast<long long>(gaps.longest), gaps.ticks);
        PrintGaps(gaps);
        const QByteArray compared =
            QStringLiteral("longest time the window does not paint while the font erase waits %1 ms / 16 ms (one frame)")
                .arg(eraseMs)
                .toUtf8();
        bench::PrintRatio("erase_wait_no_paint", gaps.noPaintMs / bench::kFrameMs, compared.constData());
        bench::PrintRatio("erase_wait_no_paint_vs_idle", gaps.noPaintMs / gaps.idleNoPaintMs,
                          "longest time the window does not paint while the font erase waits / the same window idle as long");
        sim.terminate();
        sim.waitForFinished(5000);
    }
    // The readback: one device on channel 0 at 9600 baud, nothing on
    // channel 1, so channel 0 tries four rates and channel 1 all eight.
    {
        QProcess sim;
        const QString pty = StartSim(sim, simPath, {"-a", "5:0", "--baud-code", "3"});
        if (pty.isEmpty())
            return 1;
        devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
        bench::KeepTrafficLog(link, dir.path());
        operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
        devices::ReadbackResult result;
        const Gaps gaps = Measure(window, stalls, [&] { result = devices::ReadBothChannels(ctx, false); });
        std::printf("readback of two channels (one found at 9600, one silent at eight rates): %.2f s; "
                    "longest gap between 10 ms ticks %lld ms (%d ticks)\n",
                    gaps.seconds, static_cast<long long>(gaps.longest), gaps.ticks);
        PrintGaps(gaps);
        bench::PrintRatio("readback_no_paint", gaps.noPaintMs / bench::kFrameMs,
                          "longest time the window does not paint during the two-channel readback / 16 ms (one frame)");
        bench::PrintRatio("readback_no_paint_vs_idle", gaps.noPaintMs / gaps.idleNoPaintMs,
                          "longest time the window does not paint during the readback / the same window idle as long");
        sim.terminate();
        sim.waitForFinished(5000);
    }
    return 0;
}
