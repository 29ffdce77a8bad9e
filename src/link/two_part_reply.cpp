#include "link/two_part_reply.h"

#include "link/device_link.h"
#include "platform/clock.h"

namespace devlink {

namespace {

// Collects bytes until there are exactly count of them. False on silence past
// the limit, on more bytes than count, or on a port fault.
bool collect(DeviceLink &link, QByteArray &buffer, qsizetype count, qint64 timeoutMs)
{
    platform::Clock &clock = link.clock();
    qint64 start = clock.nowMs();
    for (;;) {
        if (link.pendingFault() != 0)
            return false;
        if (link.bytesAvailable() > 0) {
            buffer += link.readAll();
            start = clock.nowMs();
        }
        if (buffer.size() > count)
            return false;
        if (buffer.size() == count)
            return true;
        if (qAbs(clock.nowMs() - start) > timeoutMs)
            return false;
        clock.pause(1);
    }
}

} // namespace

TwoPartReply ReadTwoPartReply(DeviceLink &link, int headerCount, const BodyLength &bodyLength,
                              qint64 timeoutMs)
{
    TwoPartReply reply;
    QByteArray buffer;
    // The header: the first headerCount bytes, whatever came behind them.
    {
        platform::Clock &clock = link.clock();
        qint64 start = clock.nowMs();
        for (;;) {
            if (link.pendingFault() != 0) {
                link.clearInput();
                return reply;
            }
            if (link.bytesAvailable() > 0) {
                buffer += link.readAll();
                start = clock.nowMs();
            }
            if (buffer.size() >= headerCount)
                break;
            if (qAbs(clock.nowMs() - start) > timeoutMs) {
                link.clearInput();
                return reply;
            }
            clock.pause(1);
        }
    }
    const QByteArray header = buffer.left(headerCount);
    QByteArray body = buffer.mid(headerCount);
    const int length = bodyLength ? bodyLength(header) : 0;
    if (length <= 0) {
        // Nothing was to follow: bytes behind the header make it a reply of
        // another length.
        if (body.isEmpty())
            reply.header = header;
        link.clearInput();
        return reply;
    }
    reply.header = header;
    if (collect(link, body, length, timeoutMs))
        reply.body = body;
    link.clearInput();
    return reply;
}

} // namespace devlink
