/*
 * Reads a reply whose header tells how many bytes follow, reporting one outcome to the traffic log
 * for each call. The header loop accepts surplus bytes and passes them on as the start of the
 * body, while collect() fails on a surplus because nothing may follow the body. Both poll the link
 * in 1 ms pauses and restart their silence limit when bytes arrive. The input is cleared on each
 * way out, before the outcome is traced.
 */
#include "link/two_part_reply.h"

#include "link/device_link.h"
#include "link/traffic_log.h"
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
        // The length is tested before the time, so a body that came whole with the header succeeds
        // on the first pass without a pause.
        if (buffer.size() == count)
            return true;
        // The absolute difference also ends the wait when the clock is set back by more than the
        // limit, which would otherwise prolong it.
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
    TrafficLog &traffic = link.trafficLog();
    auto trace = [&](ReplyResult result, const QByteArray &bytes, int expected) {
        traffic.replied({result, bytes, expected, timeoutMs, link.pendingFault()});
    };
    // The header: the first headerCount bytes, whatever came behind them.
    {
        platform::Clock &clock = link.clock();
        qint64 start = clock.nowMs();
        for (;;) {
            if (link.pendingFault() != 0) {
                link.clearInput();
                trace(ReplyResult::PortFault, buffer, headerCount);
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
                trace(buffer.isEmpty() ? ReplyResult::Silent : ReplyResult::Incomplete, buffer,
                      headerCount);
                return reply;
            }
            clock.pause(1);
        }
    }
    const QByteArray header = buffer.left(headerCount);
    // With headerCount 4 and 7 bytes received, 3 bytes already belong to the body; for a length of
    // 10 collect() waits for the other 7.
    QByteArray body = buffer.mid(headerCount);
    // An empty function counts as a header without a body, and so does a negative length.
    const int length = bodyLength ? bodyLength(header) : 0;
    if (length <= 0) {
        // Nothing was to follow: bytes behind the header make it a reply of
        // another length.
        if (body.isEmpty())
            reply.header = header;
        link.clearInput();
        trace(body.isEmpty() ? ReplyResult::Answered : ReplyResult::WrongLength, buffer, headerCount);
        return reply;
    }
    // Set before the body is read, so a caller can tell a missing body from a missing header.
    reply.header = header;
    const bool complete = collect(link, body, length, timeoutMs);
    if (complete)
        reply.body = body;
    link.clearInput();
    // collect() leaves what arrived in body even when it fails, so the trace shows the partial
    // bytes and their number separates a surplus from a body that stopped short.
    if (complete)
        trace(ReplyResult::Answered, header + body, headerCount + length);
    else if (link.pendingFault() != 0)
        trace(ReplyResult::PortFault, header + body, headerCount + length);
    else
        trace(body.size() > length ? ReplyResult::WrongLength : ReplyResult::Incomplete,
              header + body, headerCount + length);
    return reply;
}

} // namespace devlink
