#pragma once
// What several benchmarks share: nobody at the dialogs and prompts, the
// virtual device run headless with its JSON lines kept in a file, a watch on
// the window's real paints and the process's resident memory.

#include "ratio_line.h"

#include "operation/prompts.h"
#include "platform/dialogs.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QWidget;

namespace devlink {
class DeviceLink;
}

namespace bench {

// The traffic log into <folder>/log, as the program keeps it; left off when
// BENCH_TRAFFIC_LOG=0, to compare. Prints which.
void KeepTrafficLog(devlink::DeviceLink &link, const QString &folder);

// A fault would otherwise wait in a message box: it goes to stderr, and
// questions take their default answer.
class PrintingDialogs : public platform::Dialogs {
public:
    void message(const QString &title, const QString &text, platform::MessageIcon) override;
    bool question(const QString &, const QString &, bool defaultYes) override { return defaultYes; }
    QString chooseOpenFile(const QString &, const QString &) override { return {}; }
    int messages = 0;
    bool print = true;   // false: counted only
};

class NoPrompts : public operation::Prompts {
public:
    void ShowPrompt(const QString &) override {}
    void FlashPrompt(const QString &, int) override {}
    void HidePrompt() override {}
};

// captionsim --headless: its JSON lines go straight into a file, so neither a
// full pipe can hold the device back nor the lines pile up in this process.
class SimRun {
public:
    SimRun() = default;
    ~SimRun();
    SimRun(const SimRun &) = delete;
    SimRun &operator=(const SimRun &) = delete;

    // Starts the device and waits for its ready line; the error on stderr when not.
    bool start(const QString &program, const QStringList &arguments);
    QString pty() const { return pty_; }
    // Stops the device as a signal does (it prints its final state) and
    // reads every line after the ready line, one by one.
    bool finish(const std::function<void(const QJsonObject &)> &line);

private:
    QTemporaryDir dir_;
    QString file_;
    QProcess process_;
    QString pty_;
};

// Where the calling thread's time went since it started: on a CPU, and
// ready to run but waiting for one (other processes had the CPUs). Tells a
// pause of the window's own work from one the machine imposed. Linux only;
// zeros elsewhere.
struct ThreadTimes {
    qint64 cpuUs = 0;
    qint64 waitingUs = 0;
    qint64 slices = 0;   // times it was put on a CPU
};
ThreadTimes ThreadTimesNow();

// The system's monotonic clock in seconds, as `perf record -k CLOCK_MONOTONIC`
// stamps its samples: finds a gap in a profile.
double MonotonicSeconds();

// The machine's own stalls, to tell them from the program's: with
// BENCH_STALLS=1, one thread per CPU (pinned, real-time priority where
// allowed) sleeps 1 ms at a time and notes each wake that came more than
// 2 ms late. A real-time thread runs before any program's, so a late wake
// means the CPU itself did not run then (the host had it, or the kernel
// kept interrupts off): no thread on that CPU could have painted. For
// diagnosis only: waking every CPU each millisecond changes the scheduling
// itself, so a run with it gives no figure to report. Linux only; does
// nothing elsewhere or without the variable.
class StallWatch {
public:
    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    bool active() const { return !threads_.empty(); }
    // Per CPU, the longest stall and the stalled time within [from, to]
    // (seconds of MonotonicSeconds()), as text; empty when not active.
    std::string within(double from, double to) const;

private:
    struct Stall {
        double from = 0, to = 0;
    };
    struct Cpu {
        int cpu = 0;
        bool realTime = false;
        std::vector<Stall> stalls;   // reserved up front, filled by its thread
        std::atomic<size_t> count{0};
    };
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<Cpu>> cpus_;
    std::vector<std::thread> threads_;
};

// The window thread's waits in its event loop, with BENCH_GAPS=1: each
// poll of Qt's GLib event loop is timed (how long it was asked to wait and
// how long it slept), so that a gap can be named: the loop asked for a
// long wait, the system woke it late, or the thread was away from the loop
// (working, or blocked in another call). Linux with GLib only.
class PollTrace {
public:
    PollTrace();   // on the calling thread's (the window's) event loop
    bool active() const { return active_; }
    // The polls within [from, to] (seconds of MonotonicSeconds()), as text.
    std::string within(double from, double to) const;

private:
    bool active_ = false;
};

// With BENCH_GAPS=1, a gap of more than 13 ms between a no-paint
// benchmark's ticks on stderr: how long, when it ended (ms into the run and
// in MonotonicSeconds()), the window thread's CPU and wait in it, and the
// stalls and polls within it where those are watched.
void ListGap(qint64 gapMs, qint64 endingMs, const ThreadTimes &spent, const StallWatch &stalls,
             const PollTrace &polls);

// The window's real paints: a timer asks for a repaint every intervalMs and
// the window's paint events are timed, in nanoseconds since the watch began.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget &window, int intervalMs = 10);
    ~PaintWatch() override;
    qint64 nowNs() const { return clock_.nsecsElapsed(); }
    // The longest time between paints from `from` to `to` (the two ends count
    // as paints), in milliseconds.
    double longestGapMs(qint64 from, qint64 to) const;
    int paintsBetween(qint64 from, qint64 to) const;
    // When the longest gap from `from` to `to` ended, in ns as nowNs() counts.
    qint64 longestGapEndNs(qint64 from, qint64 to) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window_;
    QElapsedTimer clock_;
    QTimer ticker_;
    QList<qint64> paints_;
};


} // namespace bench
