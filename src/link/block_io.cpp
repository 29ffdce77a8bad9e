/*
 * Sends a frame in paced blocks and waits for a reply whose length is known beforehand. Both
 * functions poll or pause through the link's clock and report a port fault to the caller instead
 * of retrying. The reading side works on the number of bytes waiting and takes them out of the
 * queue only once the outcome is decided.
 */
#include "link/block_io.h"

#include "link/device_link.h"
#include "link/traffic_log.h"
#include "platform/clock.h"

namespace devlink {

int WriteBlocks(DeviceLink &link, const QByteArray &bytes)
{
    constexpr qsizetype kBlock = 64;
    platform::Clock &clock = link.clock();
    clock.pause(2);
    if (bytes.size() <= kBlock) {
        if (const int fault = link.write(bytes))
            return fault;
    } else {
        // 150 bytes go out as 64, 64 and 22. A remainder of exactly 64 takes the last branch, so
        // 128 bytes make two writes and no empty third one.
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype left = bytes.size() - start;
            if (left > kBlock) {
                if (const int fault = link.write(bytes.mid(start, kBlock)))
                    return fault;
                clock.pause(2);
                start += kBlock;
            } else {
                if (const int fault = link.write(bytes.mid(start)))
                    return fault;
                break;
            }
        }
    }
    clock.pause(2);
    // A fault can show up after the last write was accepted, so the port is asked once more after
    // the closing pause.
    return link.pendingFault();
}

std::optional<QByteArray> ReadReply(DeviceLink &link, int count, qint64 timeoutMs)
{
    platform::Clock &clock = link.clock();
    TrafficLog &traffic = link.trafficLog();
    qint64 progress = 0;
    qint64 start = clock.nowMs();
    for (;;) {
        if (const int fault = link.pendingFault()) {
            link.clearInput();
            traffic.replied({ReplyResult::PortFault, {}, count, timeoutMs, fault});
            return std::nullopt;
        }
        const qint64 available = link.bytesAvailable();
        // Only an exact match counts as an answer. With count 0 an empty queue matches on the
        // first pass and gives an empty reply, not nullopt.
        if (available == count) {
            const QByteArray reply = link.readAll().left(count);
            link.clearInput();
            traffic.replied({ReplyResult::Answered, reply, count, timeoutMs, 0});
            return reply;
        }
        if (available > progress && available < count) {
            // The reply is still growing: the limit is for silence. Past the
            // expected length it can never match, so a chattering line must
            // not keep the wait alive.
            progress = available;
            start = clock.nowMs();
            continue;
        }
        // The absolute difference also ends the wait when the clock has jumped back by more than
        // the limit, which would otherwise stretch it.
        if (qAbs(clock.nowMs() - start) > timeoutMs) {
            // Whatever came is dropped either way; the log tells what it was.
            const QByteArray stray = traffic.active() ? link.readAll() : QByteArray();
            link.clearInput();
            traffic.replied({stray.isEmpty() ? ReplyResult::Silent : ReplyResult::WrongLength, stray,
                             count, timeoutMs, 0});
            return std::nullopt;
        }
        clock.pause(1);
    }
}

} // namespace devlink
