#include "link/block_io.h"

#include "link/device_link.h"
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
    return link.pendingFault();
}

std::optional<QByteArray> ReadReply(DeviceLink &link, int count, qint64 timeoutMs)
{
    platform::Clock &clock = link.clock();
    qint64 progress = 0;
    qint64 start = clock.nowMs();
    for (;;) {
        if (link.pendingFault() != 0) {
            link.clearInput();
            return std::nullopt;
        }
        const qint64 available = link.bytesAvailable();
        if (available == count) {
            const QByteArray reply = link.readAll();
            link.clearInput();
            return reply.left(count);
        }
        if (available > progress && available < count) {
            // The reply is still growing: the limit is for silence. Past the
            // expected length it can never match, so a chattering line must
            // not keep the wait alive.
            progress = available;
            start = clock.nowMs();
            continue;
        }
        if (qAbs(clock.nowMs() - start) > timeoutMs) {
            link.clearInput();
            return std::nullopt;
        }
        clock.pause(1);
    }
}

} // namespace devlink
