// How long the window goes without its event loop during a scan of silent
// devices: captionsim on a pseudo-terminal at wire speed, the real clock, the
// progress window updated before each probe, a 10 ms timer ticking and the
// window asked to repaint every 10 ms. Prints the longest gap between the
// timer's ticks and between the window's paints (with the window thread's
// own CPU time in the longest gap and its wait for a CPU, to tell its work
// from the machine's load), and the whole scan's time against the probes'
// own limits. Then the same window idle for as long as the scan took, with
// only its repaints: the longest time without painting there is the
// machine's own floor (a virtual machine's host pauses, late timer wake-ups),
// which the scan's figure is compared with as well. BENCH_GAPS=1 lists every gap near a frame on stderr, with the
// event loop's polls in it (see PollTrace);
// BENCH_STALLS=1 adds the machine's own stalls in each (see StallWatch).
//
//   bench_scan_responsiveness [addresses (1-255, default 255)] [captionsim]

#include "bench_support.h"

#include "devices/device_scan.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "operation/prompts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "widgets/progress_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 255, 1, 255);
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CAPTIONSIM_PATH);

    // Every probed address has a device that hears the probe and never answers.
    QStringList args{"--headless", "--wire-speed", "--fault", "silent", "--idle-timeout", "30"};
    // Addresses 0 to count - 1: 255 is everyone's, no device's own.
    for (int a = 0; a < count; ++a)
        args << "-a" << QString::number(a);
    QProcess sim;
    sim.start(simPath, args);
    if (!sim.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(simPath));
        return 1;
    }
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString pty = QJsonDocument::fromJson(sim.readLine()).object().value("pty").toString();
    sim.setStandardOutputFile(QProcess::nullDevice());
    if (pty.isEmpty()) {
        std::fprintf(stderr, "captionsim did not start: %s\n", sim.readAllStandardError().constData());
        return 1;
    }

    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    link.setPortNumber(1);
    bench::PrintingDialogs dialogs;
    bench::NoPrompts prompts;
    QTemporaryDir dir;
    settings::SettingsStore settings(dir.path());
    bench::KeepTrafficLog(link, dir.path());
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};

    // The scan starts from the main window, which has shown its Chinese texts
    // long before: the fonts they need are set up by then (a cost start-up
    // pays, measured by bench_startup), not by the scan's first paint.
    QWidget window;
    window.resize(640, 480);
    QLabel shown(QStringLiteral("扫描设备"), &window);
    window.show();
    clock.pause(100);
    widgets::ProgressWindow progress(&window);
    progress.begin(devices::kScanWindowTitle, devices::kScanStopText);

    bench::StallWatch stalls;
    const bench::PollTrace polls;
    QElapsedTimer sinceTick, scanTime;
    qint64 longestGap = 0, longestAt = 0, longestProbing = 0;
    // The window thread's own work and its wait for a CPU, in each gap.
    bench::ThreadTimes lastTimes = bench::ThreadTimesNow(), longestTimes;
    qint64 busiestTickUs = 0;
    struct Tick {
        qint64 atNs;   // into the scan
        bench::ThreadTimes times;
    };
    QList<Tick> tickTimes;
    bool probing = false;   // the port is open and the first probe is under way
    int ticks = 0, over20 = 0, over50 = 0;
    QTimer painter;
    painter.setTimerType(Qt::PreciseTimer);
    QObject::connect(&painter, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const bench::ThreadTimes now = bench::ThreadTimesNow();
        const bench::ThreadTimes spent{now.cpuUs - lastTimes.cpuUs, now.waitingUs - lastTimes.waitingUs};
        lastTimes = now;
        tickTimes.append({scanTime.nsecsElapsed(), now});
        busiestTickUs = std::max(busiestTickUs, spent.cpuUs);
        if (gap > longestGap) {
            longestGap = gap;
            longestAt = scanTime.elapsed();
            longestTimes = spent;
        }
        if (probing)
            longestProbing = std::max(longestProbing, gap);
        bench::ListGap(gap, scanTime.elapsed(), spent, stalls, polls);
        over20 += gap > 20;
        over50 += gap > 50;
        ++ticks;
    });

    devlink::Destination queue;
    for (int a = 0; a < count; ++a)
        queue.queueAddresses.append(char(a));

    bench::PaintWatch paints(window);
    const qint64 paintFrom = paints.nowNs();
    const double monotonicAtPaintZero = bench::MonotonicSeconds() - paintFrom / 1e9;
    const bench::ThreadTimes startTimes = bench::ThreadTimesNow();
    scanTime.start();
    sinceTick.start();
    painter.start(10);
    const devices::ScanResult result = devices::ScanDevices(ctx, queue, [&](int i, int n, quint8 a) {
        probing = true;
        progress.setText(devices::ScanProgressText(i, n, a));
        return !progress.stopRequested();
    });
    painter.stop();
    const qint64 paintTo = paints.nowNs();
    const bench::ThreadTimes scanTimes = bench::ThreadTimesNow();
    const double seconds = scanTime.nsecsElapsed() / 1e9;
    progress.finish();
    sim.terminate();
    sim.waitForFinished(5000);

    // Each missing device: its 301 ms limit and the 51 ms pause.
    const double limits = count * (devices::kProbeReplyLimitMs + devices::kProbePauseMs) / 1000.0;
    std::printf("scan of %d silent addresses over a pseudo-terminal: %d missing, %.2f s "
                "(%.1f ms a probe; limit and pause alone %.2f s, ratio %.3f)\n",
                count, int(result.missing.size()), seconds, seconds * 1000 / count, limits, seconds / limits);
    std::printf("event loop: longest gap between 10 ms ticks %lld ms (ending %.2f s into the scan); "
                "%lld ms once probing; %d ticks, %d gaps over 20 ms, %d over 50 ms\n",
                static_cast<long long>(longestGap), longestAt / 1000.0,
                static_cast<long long>(longestProbing), ticks, over20, over50);
    std::printf("window thread: longest gap %.1f ms on the CPU, %.1f ms waiting for one (the machine's load); "
                "busiest 10 ms tick %.1f ms on the CPU\n",
                longestTimes.cpuUs / 1000.0, longestTimes.waitingUs / 1000.0, busiestTickUs / 1000.0);
    std::printf("window thread over the scan: %.2f s on the CPU, %.2f s waiting for one, %lld wake-ups\n",
                (scanTimes.cpuUs - startTimes.cpuUs) / 1e6, (scanTimes.waitingUs - startTimes.waitingUs) / 1e6,
                static_cast<long long>(scanTimes.slices - startTimes.slices));
    const double noPaint = paints.longestGapMs(paintFrom, paintTo);
    {
        // The same for the longest time without painting, from the ticks around it.
        const qint64 endNs = paints.longestGapEndNs(paintFrom, paintTo) - paintFrom;
        const qint64 startNs = endNs - qint64(noPaint * 1e6);
        bench::ThreadTimes first = startTimes, last = startTimes;
        int inside = 0;
        for (const Tick &t : std::as_const(tickTimes)) {
            if (t.atNs <= startNs)
                first = t.times;
            else if (inside >= 0 && t.atNs <= endNs + 10000000) {
                last = t.times;
                ++inside;
            }
        }
        std::printf("window thread while it did not paint: %.1f ms on the CPU, %.1f ms waiting for one; %d ticks\n",
                    (last.cpuUs - first.cpuUs) / 1000.0, (last.waitingUs - first.waitingUs) / 1000.0, inside);
        if (stalls.active())
            std::printf("the machine while the window did not paint: %s\n",
                        stalls.within(monotonicAtPaintZero + (paintFrom + startNs) / 1e9,
                                      monotonicAtPaintZero + (paintFrom + endNs) / 1e9).c_str());
    }
    std::printf("window: longest time without painting %.1f ms (ending %.2f s into the scan; %d paints)\n", noPaint,
                (paints.longestGapEndNs(paintFrom, paintTo) - paintFrom) / 1e9, paints.paintsBetween(paintFrom, paintTo));
    const QByteArray key = QStringLiteral("scan_%1_no_paint").arg(count).toUtf8();
    const QByteArray compared =
        QStringLiteral("longest time the window does not paint during a scan of %1 silent addresses / 16 ms (one frame)")
            .arg(count)
            .toUtf8();
    bench::PrintRatio(key.constData(), noPaint / bench::kFrameMs, compared.constData());

    // The machine's floor: the same window with nothing to do, as long.
    const qint64 idleFrom = paints.nowNs();
    clock.pause(int(seconds * 1000));
    const qint64 idleTo = paints.nowNs();
    const double idleNoPaint = paints.longestGapMs(idleFrom, idleTo);
    std::printf("the same window idle for %.2f s: longest time without painting %.1f ms (%d paints)\n",
                (idleTo - idleFrom) / 1e9, idleNoPaint, paints.paintsBetween(idleFrom, idleTo));
    const QByteArray idleKey = QStringLiteral("scan_%1_no_paint_vs_idle").arg(count).toUtf8();
    bench::PrintRatio(idleKey.constData(), noPaint / idleNoPaint,
                      "longest time the window does not paint during the scan / the same window idle as long");
    return result.fault == 0 && result.missing.size() == count ? 0 : 1;
}
