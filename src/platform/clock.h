#pragma once
// Time for the protocol: every pause and every timeout goes through a Clock so
// that tests can run the protocol on a fake clock without waiting.

#include <QtGlobal>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // A monotonic millisecond count.
    virtual qint64 nowMs() const = 0;
    // Pauses for ms milliseconds. The real clock keeps the window painting and
    // the ports delivering bytes while it waits.
    virtual void pause(int ms) = 0;
};

// The real clock: a monotonic timer, pauses run a local event loop.
class SystemClock : public Clock {
public:
    SystemClock();
    qint64 nowMs() const override;
    void pause(int ms) override;

private:
    qint64 origin_;
};

} // namespace platform
