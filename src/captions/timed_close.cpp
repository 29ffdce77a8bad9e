/*
 * Sends the timed close over a port session and models the countdown shown on screen meanwhile.
 * StartTimedClose wraps SendTimedClose and gives the seconds back only when the send succeeded.
 * They can then feed TimedCloseCountdown, which has no timer of its own and moves on one second
 * per tick() call.
 */
#include "captions/timed_close.h"

#include "link/command_frame.h"
#include "operation/port_faults.h"
#include "platform/clock.h"

namespace captions {

bool SendTimedClose(operation::OperationContext &ctx, const devlink::Destination &destination,
                    quint16 seconds, bool scrolling)
{
    ctx.clock.pause(20);
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()
        || !session.write({{devlink::TimedCloseCommand(destination, seconds, scrolling), 100}}))
        return false;
    return session.close();
}

std::optional<int> StartTimedClose(operation::OperationContext &ctx, int seconds, bool scrolling,
                                   const devlink::Destination &destination)
{
    if (seconds <= 0)
        return std::nullopt;
    ctx.clock.pause(100);
    if (!SendTimedClose(ctx, destination, quint16(seconds), scrolling))
        return std::nullopt;
    return seconds;
}

void TimedCloseCountdown::start(int totalSeconds)
{
    total_ = totalSeconds;
    elapsed_ = 0;
    running_ = totalSeconds > 0;
}

std::optional<TimedCloseCountdown::Tick> TimedCloseCountdown::tick()
{
    if (!running_)
        return std::nullopt;
    // start(3) gives ticks showing 2, 1 and 0; the third also finishes, and later calls return
    // nothing until start() runs again.
    ++elapsed_;
    Tick tick;
    tick.shown = int(qMax<qint64>(total_ - elapsed_, 0));
    if (elapsed_ >= total_) {
        running_ = false;
        tick.shown = 0;
        tick.finished = true;   // the box then shows the total again
    }
    return tick;
}

} // namespace captions
