#include "platform/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace platform {

namespace {
QElapsedTimer &monotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

// Each clock subtracts its own starting point, so nowMs begins near 0 and readings of two clocks
// cannot be compared.
SystemClock::SystemClock() : origin_(monotonic().elapsed()) {}

qint64 SystemClock::nowMs() const
{
    return monotonic().elapsed() - origin_;
}

void SystemClock::pause(int ms)
{
    if (ms <= 0) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return;
    }
    // Without an application object there is no event loop to run, so the thread sleeps.
    if (!QCoreApplication::instance()) {
        QThread::msleep(ms);
        return;
    }
    // A local event loop keeps painting and lets the ports move their bytes.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

bool SystemClock::runAside(const std::function<bool()> &work)
{
    if (!QCoreApplication::instance())
        return work();
    std::atomic_bool done = false;
    bool result = false;
    std::unique_ptr<QThread> helper(QThread::create([&] {
        result = work();
        done = true;
    }));
    helper->start();
    // One pause at least, so that the caller's loop runs however quick the
    // work is.
    do {
        pause(1);
    } while (!done);
    helper->wait();
    return result;
}

} // namespace platform
