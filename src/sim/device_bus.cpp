/*
 * Carries bytes to the devices that listen at the sending speed and gathers log events and
 * replies. feed polls the readers, then gives the bytes to the reader kept for that speed, and
 * dispatch offers each frame to the devices. Time only enters as nowMs, so between feeds a silence
 * goes unnoticed until poll is called.
 */
#include "sim/device_bus.h"

namespace sim {

DeviceEngine &DeviceBus::add(const DeviceConfig &config)
{
    devices_.push_back(std::make_unique<DeviceEngine>(config));
    return *devices_.back();
}

bool DeviceBus::anyListensAt(int baud) const
{
    if (baud == 0)
        return !devices_.empty();
    for (const auto &d : devices_)
        if (d->baud() == baud)
            return true;
    return false;
}

BusResult DeviceBus::feed(const QByteArray &bytes, int lineBaud, qint64 nowMs)
{
    // Frames cut short earlier are reported before the new bytes, which keeps the log in order.
    BusResult out = poll(nowMs);
    if (bytes.isEmpty())
        return out;
    if (!anyListensAt(lineBaud)) {
        LineEvent e;
        e.kind = LineEvent::Deaf;
        e.timeMs = nowMs;
        e.baud = lineBaud;
        e.skipped.bytes = bytes;
        e.skipped.reason = QStringLiteral("sent at %1 baud, no device listens at that speed").arg(lineBaud);
        out.events.append(e);
        // A half-read frame is dropped, so it cannot join bytes sent once a device listens here
        // again.
        readers_.remove(lineBaud);
        return out;
    }
    auto it = readers_.find(lineBaud);
    if (it == readers_.end())
        it = readers_.insert(lineBaud, FrameReader(silenceMs_));
    const QList<ReadEvent> read = it->feed(bytes, nowMs);
    dispatch(read, lineBaud, nowMs, out);
    return out;
}

BusResult DeviceBus::poll(qint64 nowMs)
{
    BusResult out;
    for (auto it = readers_.begin(); it != readers_.end(); ++it)
        dispatch(it->poll(nowMs), it.key(), nowMs, out);
    return out;
}

void DeviceBus::dispatch(const QList<ReadEvent> &read, int baud, qint64 nowMs, BusResult &out)
{
    for (const ReadEvent &r : read) {
        LineEvent e;
        e.timeMs = nowMs;
        e.baud = baud;
        // Checked frame by frame: a device that has just taken a baud command
        // no longer hears the rest of this speed's bytes.
        QList<DeviceEngine *> hearing;
        for (auto &d : devices_)
            if (baud == 0 || d->baud() == baud)
                hearing.append(d.get());
        if (!r.frame) {
            e.kind = LineEvent::Skip;
            e.skipped = r.skipped;
            for (DeviceEngine *d : hearing)
                d->noteMalformed();
            out.events.append(e);
            continue;
        }
        e.kind = LineEvent::FrameHeard;
        e.frame = r.frame;
        e.info = describeFrame(*r.frame);
        for (DeviceEngine *d : hearing) {
            if (!d->accepts(*r.frame))
                continue;
            // Noted before handle, which may change the address: the log shows the one the frame
            // was sent to.
            e.addressed.append(d->state().address);
            out.replies.append(d->handle(*r.frame, nowMs));
        }
        out.events.append(e);
    }
}

} // namespace sim
