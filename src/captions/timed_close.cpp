#include "captions/timed_close.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "shell/prompts.h"

namespace captions {

bool SendTimedClose(shell::OperationContext &ctx, const devlink::Destination &destination,
                    quint16 seconds, bool scrolling)
{
    ctx.clock.pause(20);
    if (!ctx.link.OpenPortIfClosed())
        return false;
    if (const int fault =
            devlink::WriteBlocks(ctx.link, devlink::TimedCloseCommand(destination, seconds, scrolling))) {
        ctx.link.ShowSerialError(fault);
        ctx.link.ClosePort();
        return false;
    }
    ctx.clock.pause(100);
    return ctx.link.ClosePort() == 0;
}

TimedCloseStart StartTimedClose(shell::OperationContext &ctx, int seconds, bool scrolling,
                                const DestinationSource &resolve)
{
    TimedCloseStart start;
    if (seconds <= 0)
        return start;
    ctx.clock.pause(100);
    const auto destination = resolve();
    if (!destination) {
        ctx.prompts.HidePrompt();
        start.resolved = false;
        return start;
    }
    if (SendTimedClose(ctx, *destination, quint16(seconds), scrolling))
        start.countdownSeconds = seconds;
    return start;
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
