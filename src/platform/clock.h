#pragma once
// Time for the protocol: every pause and every timeout goes through a Clock so
// that tests can run the protocol on a fake clock without waiting.

#include <QtGlobal>
#include <functional>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // A monotonic millisecond count.
    virtual qint64 nowMs() const = 0;
    // Pauses for ms milliseconds. The real clock keeps the window painting and
    // the ports delivering bytes while it waits.
    virtual void pause(int ms) = 0;
    // Runs blocking work (a sync to the disk) and gives its result. The real
    // clock runs it on a helper thread while its pauses keep this thread's
    // event loop going; a clock without a loop runs it here and now.
    virtual bool runAside(const std::function<bool()> &work) { return work(); }
};

// The real clock: a monotonic timer, pauses run a local event loop.
class SystemClock : public Clock {
public:
    SystemClock();
    qint64 nowMs() const override;
    void pause(int ms) override;
    bool runAside(const std::function<bool()> &work) override;

private:
    qint64 origin_;
};

} // namespace platform
