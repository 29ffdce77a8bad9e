#include "link/acknowledgements.h"

#include "link/device_link.h"
#include "platform/clock.h"

#include <QByteArray>

namespace devlink {

int AcknowledgementGuardMs(int baud)
{
    // 10 bits a character (start, 8 data, stop).
    const int characters = baud > 0 ? (kAcknowledgementGuardCharacters * 10 * 1000 + baud - 1) / baud : 0;
    return qMax(kAcknowledgementGuardFloorMs, characters);
}

Acknowledgements ReadAcknowledgements(DeviceLink &link, qint64 limitMs, const AcknowledgementWait &onWait,
                                      int expected)
{
    platform::Clock &clock = link.clock();
    const qint64 guardMs = AcknowledgementGuardMs(link.baudRate());
    const qint64 start = clock.nowMs();
    qint64 firstAt = -1;
    qint64 lastAt = -1;
    Acknowledgements acks;
    for (;;) {
        if (link.pendingFault() != 0) {
            acks.fault = true;
            break;
        }
        const qint64 now = clock.nowMs();
        if (link.bytesAvailable() > 0) {
            const QByteArray bytes = link.readAll();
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
        if (expected > 0 && acks.count >= expected && acks.others == 0)
            return acks;
        if (firstAt >= 0) {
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
    return acks;
}

} // namespace devlink
