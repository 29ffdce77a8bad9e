#pragma once
// The timed close that follows a caption send: the devices close the caption
// themselves after the given seconds, and the seconds box counts down meanwhile.

#include "link/destination.h"
#include "operation/operation_context.h"

#include <optional>

namespace captions {

// 0x24 to the destination. False when a port fault stopped it (already shown).
bool SendTimedClose(operation::OperationContext &ctx, const devlink::Destination &destination,
                    quint16 seconds, bool scrolling);

// After a send, to the destination the send went to: nothing for 0 seconds;
// otherwise 0x24, and the seconds to count down from when it went out.
std::optional<int> StartTimedClose(operation::OperationContext &ctx, int seconds, bool scrolling,
                                   const devlink::Destination &destination);

// The seconds box counting down once a second. Shows total-1 ... 0, and in
// the tick that shows 0 puts the total back and ends.
class TimedCloseCountdown {
public:
    void start(int totalSeconds);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    int total() const { return total_; }

    struct Tick {
        int shown = 0;          // what the box shows now
        bool finished = false;  // the countdown ended: normal background again
    };
    // One second passed. Does nothing when not running.
    std::optional<Tick> tick();

private:
    qint64 total_ = 0;
    qint64 elapsed_ = 0;
    bool running_ = false;
};

} // namespace captions
