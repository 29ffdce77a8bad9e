#pragma once
// Start-up as the operator meets it, measured from inside the process for a
// benchmark outside it: when the window first paints, from when on it takes
// the keyboard without delay, and the peak memory by then. Times are on the
// monotonic clock in microseconds, so the launching process can subtract its
// own start time; CAPTIONPUB_STARTUP_PROBE=wall puts them on the wall clock
// instead, the one clock a program under Wine shares with a Linux launcher
// (Wine's monotonic clock runs from another source). Only active when the
// environment asks for it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace widgets {

class StartupProbe : public QObject {
public:
    // CAPTIONPUB_STARTUP_PROBE set in the environment.
    static bool wanted();
    // Watches window from now on; after the first paint it types a probe key
    // every 2 ms for observeMs, prints one line on standard output
    //   startup shown_us=<t> input_us=<t> peak_kb=<n> keys=<n> late=<n>
    // and quits the application.
    explicit StartupProbe(QWidget *window, int observeMs = 400);
    ~StartupProbe() override;

    // Microseconds on the monotonic clock.
    static qint64 nowUs();
    // Microseconds since the epoch on the wall clock.
    static qint64 wallUs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void firstPaint();
    void typeProbeKey();
    void finish();
    qint64 now() const;

    QPointer<QWidget> window_;
    int observeMs_;
    bool wall_ = false;
    qint64 shownUs_ = 0;
    QList<qint64> postedUs_;     // when each probe key was typed
    QList<qint64> deliveredUs_;  // when it reached the window (0: never)
    QTimer *typist_ = nullptr;
    bool finished_ = false;
};

} // namespace widgets
