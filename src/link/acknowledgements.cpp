/*
 * Collects the one-byte answers to a broadcast by polling the link about once a millisecond and
 * counting good and stray bytes apart. Each pass looks at the port first, then takes what has
 * arrived, then tests the ways to end, and asks the callback last. Whatever ends the wait, the
 * outcome goes to the traffic log before it is returned. Only the ending by expected count leaves
 * the input queue alone.
 */
#include "link/acknowledgements.h"

#include "link/device_link.h"
#include "link/traffic_log.h"
#include "platform/clock.h"

#include <QByteArray>

namespace devlink {

// Rounds up so the guard is not cut short: at 1200 baud, 101199 / 1200 gives 84 ms. At 9600 the
// same sum gives 11, so the floor of 50 applies, as it does for a rate of 0 or less.
int AcknowledgementGuardMs(int baud)
{
    // 10 bits a character (start, 8 data, stop).
    const int characters = baud > 0 ? (kAcknowledgementGuardCharacters * 10 * 1000 + baud - 1) / baud : 0;
    return qMax(kAcknowledgementGuardFloorMs, characters);
}

namespace {

void logAcknowledgements(DeviceLink &link, const Acknowledgements &acks, const QByteArray &heard, qint64 limitMs)
{
    ReplyTrace trace;
    trace.bytes = heard;
    trace.expected = 1;
    trace.timeoutMs = limitMs;
    // The first match wins, so several conditions at once log as one: a port fault hides stray
    // bytes, and stray bytes hide a stop.
    if (acks.fault) {
        trace.result = ReplyResult::PortFault;
        trace.fault = link.pendingFault();
    } else if (acks.others > 0 || acks.chattering) {
        trace.result = ReplyResult::NotAcknowledgement;
    } else if (acks.stopped) {
        trace.result = ReplyResult::Stopped;
    } else if (acks.count == 0) {
        trace.result = ReplyResult::Silent;
    } else {
        trace.result = ReplyResult::Acknowledged;
    }
    link.trafficLog().replied(trace);
}

} // namespace

Acknowledgements ReadAcknowledgements(DeviceLink &link, qint64 limitMs, const AcknowledgementWait &onWait,
                                      int expected)
{
    platform::Clock &clock = link.clock();
    const qint64 guardMs = AcknowledgementGuardMs(link.baudRate());
    const qint64 start = clock.nowMs();
    qint64 firstAt = -1;
    qint64 lastAt = -1;
    Acknowledgements acks;
    QByteArray heard;
    for (;;) {
        if (link.pendingFault() != 0) {
            acks.fault = true;
            break;
        }
        const qint64 now = clock.nowMs();
        if (link.bytesAvailable() > 0) {
            const QByteArray bytes = link.readAll();
            heard += bytes;
            for (const char b : bytes)
                ++(b == kAcknowledgementByte ? acks.count : acks.others);
            if (firstAt < 0)
                firstAt = now;
            lastAt = now;
            if (acks.count + acks.others > kMostAcknowledgements) {
                acks.chattering = true;
                break;
            }
        }
        // One read takes all that is waiting, so count can already be above expected here. A
        // single stray byte rules this ending out, and the wait then runs on to the guard time.
        if (expected > 0 && acks.count >= expected && acks.others == 0) {
            logAcknowledgements(link, acks, heard, limitMs);
            return acks;
        }
        if (firstAt >= 0) {
            // The guard runs from the latest byte and the cap from the first, so a steady trickle
            // renews the one but not the other.
            if (now - lastAt >= guardMs)
                break;
            if (now - firstAt > limitMs) {
                acks.chattering = true;
                break;
            }
        } else if (now - start > limitMs) {
            break;
        }
        if (onWait && !onWait(acks.count, now - start)) {
            acks.stopped = true;
            break;
        }
        clock.pause(1);
    }
    link.clearInput();
    logAcknowledgements(link, acks, heard, limitMs);
    return acks;
}

} // namespace devlink
