/*
 * Runs the virtual device as a child process and measures what the window's thread and the machine
 * were doing while a benchmark worked. SimRun is started first, gives its pseudo-terminal name,
 * and has its output read back only once the process has ended. PaintWatch keeps paint times in
 * nanoseconds on its own clock, while StallWatch and PollTrace stamp theirs with
 * MonotonicSeconds(), so the two kinds of time need converting before they are compared. ListGap
 * joins stalls, polls and thread times into a report on one gap.
 */
#include "bench_support.h"

#include "link/device_link.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"

#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#ifdef Q_OS_LINUX
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#endif

namespace bench {

void KeepTrafficLog(devlink::DeviceLink &link, const QString &folder)
{
    // Only the exact value 0 turns the log off; an unset variable reads as an empty string and
    // keeps it on.
    if (qEnvironmentVariable("BENCH_TRAFFIC_LOG") == QLatin1String("0")) {
        std::printf("traffic log: off (BENCH_TRAFFIC_LOG=0)\n");
        return;
    }
    const bool open = link.trafficLog().openFile(devlink::TrafficLogFolder(folder));
    std::printf("traffic log: %s\n", open ? "kept, as the program keeps it" : "CANNOT BE WRITTEN");
}

void PrintingDialogs::message(const QString &title, const QString &text, platform::MessageIcon)
{
    // Counted even when printing is off, so a benchmark can still fail on an unexpected message.
    ++messages;
    if (print)
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

// Covers a run that never reached finish() or timed out in it. The device is killed and waited for
// here, before the members go and the temporary folder with its output files is removed.
SimRun::~SimRun()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool SimRun::start(const QString &program, const QStringList &arguments)
{
    if (!dir_.isValid())
        return false;
    file_ = dir_.filePath(QStringLiteral("captionsim.jsonl"));
    // Both redirections must be set before start(), which is when QProcess applies them.
    process_.setStandardOutputFile(file_);
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("captionsim.err")));
    process_.start(program, QStringList{"--headless"} + arguments);
    if (!process_.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return false;
    }
    // The ready line is the file's first; poll for it (10 s at most).
    QFile out(file_);
    for (int i = 0; i < 1000 && process_.state() == QProcess::Running; ++i) {
        if (out.isOpen() || out.open(QIODevice::ReadOnly)) {
            // The device may have written only part of the line so far, so each round reads again
            // from the beginning and accepts it only once its newline is there.
            out.seek(0);
            const QByteArray first = out.readLine();
            if (first.endsWith('\n')) {
                // A line that is not JSON, or has no "pty", leaves pty_ empty, and that counts as
                // a failed start below.
                pty_ = QJsonDocument::fromJson(first).object().value("pty").toString();
                break;
            }
        }
        QThread::msleep(10);
    }
    if (pty_.isEmpty()) {
        QFile err(dir_.filePath(QStringLiteral("captionsim.err")));
        err.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "captionsim did not start: %s\n", err.readAll().constData());
    }
    return !pty_.isEmpty();
}

bool SimRun::finish(const std::function<void(const QJsonObject &)> &line)
{
    process_.terminate();
    // On a timeout no line is delivered and the process is left to the destructor. Reading waits
    // for the exit because only then is the file complete.
    if (!process_.waitForFinished(30000))
        return false;
    QFile out(file_);
    if (!out.open(QIODevice::ReadOnly))
        return false;
    out.readLine();   // the ready line
    while (!out.atEnd()) {
        const QByteArray text = out.readLine().trimmed();
        // Blank lines are skipped; text that does not parse still reaches the callback, as an
        // empty object.
        if (!text.isEmpty())
            line(QJsonDocument::fromJson(text).object());
    }
    return true;
}

PaintWatch::PaintWatch(QWidget &window, int intervalMs) : window_(window)
{
    // The clock must run before the filter is installed, since each paint is stamped from it.
    clock_.start();
    window_.installEventFilter(this);
    ticker_.setTimerType(Qt::PreciseTimer);
    // update() only queues a repaint, and requests made before it happens merge into one paint. A
    // blocked event loop therefore shows up as a gap, not as a burst of paints later.
    QObject::connect(&ticker_, &QTimer::timeout, &window_, [this] { window_.update(); });
    ticker_.start(intervalMs);
}

PaintWatch::~PaintWatch()
{
    // Uses the window reference, so the window must outlive the watch.
    window_.removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_ && event->type() == QEvent::Paint)
        paints_ << clock_.nsecsElapsed();
    // The base class returns false, so the window still receives the paint it was timed for.
    return QObject::eventFilter(watched, event);
}

// Paints are stored in time order, so one pass is enough. With from 0, to 40 and paints at 5, 12
// and 30 ms, the gaps are 5, 7, 18 and 10, giving 18. Without paints the whole span is the gap.
double PaintWatch::longestGapMs(qint64 from, qint64 to) const
{
    qint64 last = from;
    qint64 longest = 0;
    for (const qint64 t : paints_) {
        if (t <= from || t >= to)
            continue;
        longest = std::max(longest, t - last);
        last = t;
    }
    longest = std::max(longest, to - last);
    return longest / 1e6;
}

// Same walk as longestGapMs(), keeping the paint that closed the gap: 30 ms in that example. Of
// equal gaps the first wins, and `to` is returned only if the final stretch is strictly longer.
qint64 PaintWatch::longestGapEndNs(qint64 from, qint64 to) const
{
    qint64 last = from, longest = 0, end = from;
    for (const qint64 t : paints_) {
        if (t <= from || t >= to)
            continue;
        if (t - last > longest) {
            longest = t - last;
            end = t;
        }
        last = t;
    }
    return to - last > longest ? to : end;
}

int PaintWatch::paintsBetween(qint64 from, qint64 to) const
{
    return int(std::count_if(paints_.begin(), paints_.end(), [&](qint64 t) { return t > from && t < to; }));
}

// The values are running totals for the calling thread, so a caller takes two readings on the same
// thread and subtracts. A source that cannot be read leaves its fields at zero.
ThreadTimes ThreadTimesNow()
{
    ThreadTimes times;
#ifdef Q_OS_LINUX
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        times.cpuUs = qint64(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
    // "time on the CPU, time waiting on a run queue, slices" in nanoseconds.
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() >= 3) {
            times.waitingUs = fields.at(1).toLongLong() / 1000;
            times.slices = fields.at(2).trimmed().toLongLong();
        }
    }
#endif
    return times;
}

StallWatch::StallWatch()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariable("BENCH_STALLS") != QLatin1String("1"))
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Only CPUs this process may run on get a thread, as pinning to another would fail.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &allowed))
            continue;
        auto cpu = std::make_unique<Cpu>();
        cpu->cpu = c;
        // Sized once so the vector never reallocates while within() reads it. When all 100000
        // entries are used, later stalls are dropped.
        cpu->stalls.resize(100000);
        // The Cpu lives on the heap, so this pointer stays valid when cpus_ grows and moves its
        // unique_ptrs.
        Cpu *const mine = cpu.get();
        cpus_.push_back(std::move(cpu));
        threads_.emplace_back([this, mine] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(mine->cpu, &one);
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            sched_param fifo{};
            fifo.sched_priority = 1;
            mine->realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
            const timespec ms{0, 1000000};
            while (!stop_.load(std::memory_order_relaxed)) {
                const double before = MonotonicSeconds();
                clock_nanosleep(CLOCK_MONOTONIC, 0, &ms, nullptr);
                const double after = MonotonicSeconds();
                const size_t n = mine->count.load(std::memory_order_relaxed);
                // The sleep asked for 1 ms, so more than 3 ms means over 2 ms late. The stall
                // starts when the wake was due: before 10.000 s and after 10.005 s are stored as
                // 10.001 to 10.005.
                if (after - before > 0.003 && n < mine->stalls.size()) {
                    mine->stalls[n] = {before + 0.001, after};
                    // The release store publishes the entry just written; within() loads the count
                    // with acquire and reads only entries below it.
                    mine->count.store(n + 1, std::memory_order_release);
                }
            }
        });
    }
    std::printf("machine stalls: watched on %d CPUs (BENCH_STALLS=1)\n", int(cpus_.size()));
#endif
}

StallWatch::~StallWatch()
{
    // Must come before the joins, or the threads would loop forever. They use stop_ and the Cpu
    // records, so they have to end before the members are destroyed.
    stop_ = true;
    for (std::thread &t : threads_)
        t.join();
}

std::string StallWatch::within(double from, double to) const
{
    std::string text;
    for (const auto &cpu : cpus_) {
        double longest = 0, total = 0;
        const size_t n = cpu->count.load(std::memory_order_acquire);
        for (size_t i = 0; i < n; ++i) {
            const Stall &s = cpu->stalls[i];
            // Only the part inside the window counts: a stall from 10.001 to 10.005 seen from
            // 10.002 to 10.010 adds 3 ms. Zero or less means no overlap.
            const double overlap = std::min(s.to, to) - std::max(s.from, from);
            if (overlap <= 0)
                continue;
            longest = std::max(longest, overlap);
            total += overlap;
        }
        char part[160];
        std::snprintf(part, sizeof part, "%sCPU %d%s stalled %.1f ms (longest %.1f ms)", text.empty() ? "" : ", ",
                      cpu->cpu, cpu->realTime ? "" : " (not real-time)", total * 1000, longest * 1000);
        text += part;
    }
    return text;
}

namespace {

struct PolledWait {
    double from = 0, to = 0;
    int askedMs = 0;
};
// The window thread's last polls, a ring only that thread writes.
constexpr int kPolls = 4096;
PolledWait polls[kPolls];
// Counts every poll and never wraps; the slot is the count modulo kPolls, so poll number 4096
// overwrites slot 0.
std::atomic<qint64> pollCount{0};

#ifdef Q_OS_LINUX
extern "C" int TimedPoll(pollfd *fds, unsigned int count, int timeoutMs)
{
    PolledWait &wait = polls[pollCount.load(std::memory_order_relaxed) % kPolls];
    wait.from = MonotonicSeconds();
    wait.askedMs = timeoutMs;
    const int result = ::poll(fds, count, timeoutMs);
    wait.to = MonotonicSeconds();
    // Raised only after both times are stored, so a reader never counts a poll still in progress.
    pollCount.fetch_add(1, std::memory_order_release);
    return result;
}
#endif

} // namespace

PollTrace::PollTrace()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("BENCH_GAPS"))
        return;
    // GLib is Qt's, loaded already; nothing of it is linked here.
    using PollFunc = int (*)(pollfd *, unsigned int, int);
    using Default = void *(*)();
    using SetPoll = void (*)(void *, PollFunc);
    // Looks the functions up among the libraries already loaded; without GLib they are null and
    // the trace stays inactive.
    const auto context = reinterpret_cast<Default>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    const auto setPoll = reinterpret_cast<SetPoll>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
    if (!context || !setPoll)
        return;
    // The hook is not taken out again; it writes only to namespace-level storage, so it does not
    // depend on this object's lifetime.
    setPoll(context(), &TimedPoll);
    active_ = true;
#endif
}

std::string PollTrace::within(double from, double to) const
{
    const qint64 n = pollCount.load(std::memory_order_acquire);
    int count = 0;
    double slept = 0, late = 0, away = 0, longestAway = 0, lastEnd = from;
    int longestAsk = 0;
    // Older polls have been overwritten, so at most the last kPolls are examined.
    for (qint64 i = std::max<qint64>(0, n - kPolls); i < n; ++i) {
        const PolledWait &w = polls[i % kPolls];
        if (w.to <= from || w.from >= to)
            continue;
        ++count;
        const double start = std::max(w.from, from), end = std::min(w.to, to);
        slept += end - start;
        // A negative timeout means wait without limit, so it cannot be late. Lateness uses the
        // whole poll, not the part clipped to the window.
        if (w.askedMs >= 0)
            late = std::max(late, (w.to - w.from) - w.askedMs / 1000.0);
        longestAsk = std::max(longestAsk, w.askedMs);
        // Time between polls is time away from the loop. For a window of 0 to 20 ms with polls at
        // 2 to 10 and 12 to 18, 14 ms are asleep and 2 + 2 + 2 = 6 away, the last 2 added after
        // the loop.
        away += std::max(0.0, start - lastEnd);
        longestAway = std::max(longestAway, start - lastEnd);
        lastEnd = end;
    }
    away += std::max(0.0, to - lastEnd);
    longestAway = std::max(longestAway, to - lastEnd);
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d polls: %.1f ms asleep in them (longest asked %d ms, woken up to %.1f ms late), "
                  "%.1f ms away from the loop (longest %.1f ms)",
                  count, slept * 1000, longestAsk, late * 1000, away * 1000, longestAway * 1000);
    return text;
}

double MonotonicSeconds()
{
#ifdef Q_OS_LINUX
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
#else
    QElapsedTimer now;
    now.start();
    // Here the resolution is whole milliseconds, coarser than the Linux branch.
    return now.msecsSinceReference() / 1e3;
#endif
}

} // namespace bench

namespace bench {

void ListGap(qint64 gapMs, qint64 endingMs, const ThreadTimes &spent, const StallWatch &stalls,
             const PollTrace &polls)
{
    if (gapMs <= 13 || !qEnvironmentVariableIsSet("BENCH_GAPS"))
        return;
    // The gap is taken to end now, so this must be called as soon as it is noticed. A 25 ms gap
    // noticed at 100.000 s is looked up from 99.975 to 100.000.
    const double end = MonotonicSeconds();
    std::fprintf(stderr, "gap %lld ms ending at %lld ms (monotonic %.6f s): %.1f ms on the CPU, %.1f ms waiting for one%s%s\n",
                 static_cast<long long>(gapMs), static_cast<long long>(endingMs), end, spent.cpuUs / 1000.0,
                 spent.waitingUs / 1000.0, stalls.active() ? "; " : "",
                 stalls.within(end - gapMs / 1000.0, end).c_str());
    if (polls.active())
        std::fprintf(stderr, "  %s\n", polls.within(end - gapMs / 1000.0, end).c_str());
}

} // namespace bench
