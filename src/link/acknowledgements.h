#pragma once
// The one-byte acknowledgements (55) of every device that heard a broadcast.
// Several devices on one line each send their own 55, so the reply is one or
// more 55 bytes, not exactly one: the wait takes them as they come and ends
// once the line has been quiet for a short guard time after the first.

#include <QtGlobal>
#include <functional>

namespace devlink {

class DeviceLink;

inline constexpr char kAcknowledgementByte = char(0x55);
// At least this long, and at least this many character times at the line's
// rate: a USB adapter or a network server may hold bytes back for a while.
inline constexpr int kAcknowledgementGuardFloorMs = 50;
inline constexpr int kAcknowledgementGuardCharacters = 10;
// More bytes than devices a line can address: the line is chattering.
inline constexpr int kMostAcknowledgements = 256;

// The quiet time that ends the wait at this line rate.
int AcknowledgementGuardMs(int baud);

struct Acknowledgements {
    int count = 0;           // 55 bytes received
    int others = 0;          // any other byte
    bool fault = false;      // the port failed
    bool stopped = false;    // the operator stopped the wait
    bool chattering = false; // the line never fell quiet, or too many bytes
    // One or more 55 bytes and nothing else.
    bool ok() const { return count > 0 && others == 0 && !fault && !stopped && !chattering; }
};

// Called between slices of the wait with the 55 bytes so far and the time
// waited; returns false to stop waiting.
using AcknowledgementWait = std::function<bool(int count, qint64 waitedMs)>;

// Waits up to limitMs for the first byte, then until the line has been quiet
// for the guard time (bounded by limitMs after the first byte, so a
// chattering line cannot keep it waiting). With expected above 0 the wait
// also ends as soon as that many 55s came (the devices counted before): a
// byte later than that is left for the next wait. The receive queue is
// emptied otherwise. Every pause goes through the link's clock.
Acknowledgements ReadAcknowledgements(DeviceLink &link, qint64 limitMs,
                                      const AcknowledgementWait &onWait = {}, int expected = 0);

} // namespace devlink
