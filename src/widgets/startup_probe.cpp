/*
 * Measures start-up by posting synthetic key presses after the window's first paint and timing how
 * long each takes to come back through an application-wide event filter. The filter notes the
 * first paint and queues the start of typing; a repeating timer then appends to two parallel
 * lists, post time and arrival time, and the shared index travels as the key's text. A single-shot
 * timer ends the run, derives one result line from the lists and quits the application. Everything
 * runs from the event loop, so a blocked loop shows up as late keys.
 */
#include "widgets/startup_probe.h"

#include "platform/process_memory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace widgets {

namespace {

// A key no keyboard has; the probe takes it out before any widget sees it.
constexpr int kProbeKey = Qt::Key_F35;
// A key that reaches the window within this long counts as taken at once.
constexpr qint64 kPromptUs = 16000;

} // namespace

bool StartupProbe::wanted()
{
    return qEnvironmentVariableIsSet("CAPTIONPUB_STARTUP_PROBE");
}

StartupProbe::StartupProbe(QWidget *window, int observeMs)
    : QObject(window), window_(window), observeMs_(observeMs),
      wall_(qgetenv("CAPTIONPUB_STARTUP_PROBE") == "wall")
{
    qApp->installEventFilter(this);
}

StartupProbe::~StartupProbe()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

qint64 StartupProbe::nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 StartupProbe::wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

qint64 StartupProbe::now() const
{
    return wall_ ? wallUs() : nowUs();
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    // Zero doubles as "not painted yet", so later paints pass straight through. The filter runs
    // ahead of the paint itself, hence the zero timer and the false that lets the paint go on.
    if (event->type() == QEvent::Paint && shownUs_ == 0 && watched == window_) {
        shownUs_ = now();
        // Typing starts once this paint is through.
        QTimer::singleShot(0, this, [this] { firstPaint(); });
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == kProbeKey) {
        const int index = static_cast<QKeyEvent *>(event)->text().toInt();
        // Only the first arrival counts; the range check keeps a stray index out of the list.
        if (index >= 0 && index < deliveredUs_.size() && deliveredUs_[index] == 0)
            deliveredUs_[index] = now();
        return true;
    }
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == kProbeKey)
        return true;
    return false;
}

void StartupProbe::firstPaint()
{
    typist_ = new QTimer(this);
    typist_->setTimerType(Qt::PreciseTimer);
    typist_->setInterval(2);
    connect(typist_, &QTimer::timeout, this, [this] { typeProbeKey(); });
    typist_->start();
    typeProbeKey();
    QTimer::singleShot(observeMs_, this, [this] { finish(); });
}

void StartupProbe::typeProbeKey()
{
    if (!window_ || finished_)
        return;
    QWidget *target = window_->focusWidget() ? window_->focusWidget() : window_.data();
    const int index = int(postedUs_.size());
    postedUs_ << now();
    deliveredUs_ << 0;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, kProbeKey, Qt::NoModifier,
                                                      QString::number(index)));
}

void StartupProbe::finish()
{
    if (finished_)
        return;
    finished_ = true;
    typist_->stop();
    // Input is taken from the first key after which every key reached the
    // window promptly; a key held back or refused later moves it on.
    qint64 inputUs = 0;
    int late = 0;
    const qint64 endUs = now();
    for (int i = 0; i < postedUs_.size(); ++i) {
        // A key posted 10 ms before the end and still missing proves nothing; one 20 ms old is
        // past the 16 ms limit and counts as late.
        if (deliveredUs_[i] == 0 && endUs - postedUs_[i] <= kPromptUs)
            break;   // typed too recently to tell
        if (qEnvironmentVariableIsSet("CAPTIONPUB_STARTUP_PROBE_TRACE"))
            std::fprintf(stderr, "key %d at %lld: %lld\n", i, static_cast<long long>(postedUs_[i] - shownUs_),
                         static_cast<long long>(deliveredUs_[i] ? deliveredUs_[i] - postedUs_[i] : -1));
        const bool prompt = deliveredUs_[i] != 0 && deliveredUs_[i] - postedUs_[i] <= kPromptUs;
        // Keys posted at 100, 102 and 104 ms that turn out prompt, late, prompt take inputUs from
        // 100 to 0 to 104 ms, with late at 1. If the last key judged is late, it stays 0.
        if (!prompt) {
            ++late;
            inputUs = 0;
        } else if (inputUs == 0) {
            inputUs = postedUs_[i];
        }
    }
    std::printf("startup shown_us=%lld input_us=%lld peak_kb=%lld keys=%lld late=%d\n",
                static_cast<long long>(shownUs_), static_cast<long long>(inputUs),
                static_cast<long long>(platform::ProcessMemoryKb("VmHWM")), static_cast<long long>(postedUs_.size()), late);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace widgets
