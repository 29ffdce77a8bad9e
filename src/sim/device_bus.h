#pragma once
// Several devices on one multi-drop line. Bytes reach a device only when they
// were sent at the speed it listens at; devices at the same speed hear the same
// bytes, so they share one frame reader per speed. Only an addressed device
// answers.

#include "sim/device_engine.h"
#include "sim/frame_decoder.h"
#include "sim/frame_reader.h"

#include <QList>
#include <QMap>
#include <memory>
#include <vector>

namespace sim {

// What happened on the line, in order, for the log.
struct LineEvent {
    enum Kind { FrameHeard, Skip, Deaf };
    Kind kind = FrameHeard;
    qint64 timeMs = 0;
    int baud = 0;                 // the line speed the bytes were sent at
    std::optional<Frame> frame;
    FrameInfo info;               // for a frame
    QList<quint8> addressed;      // devices that took the frame
    Skipped skipped;              // for a skip, or the bytes nobody heard
};

struct BusResult {
    QList<LineEvent> events;
    QList<Reply> replies;
};

class DeviceBus {
public:
    explicit DeviceBus(qint64 silenceMs = 1000) : silenceMs_(silenceMs) {}

    DeviceEngine &add(const DeviceConfig &config);
    int size() const { return int(devices_.size()); }
    DeviceEngine &device(int i) { return *devices_[size_t(i)]; }
    const DeviceEngine &device(int i) const { return *devices_[size_t(i)]; }

    // Bytes sent at lineBaud. On a line with no speed of its own (a test, a
    // server that carries raw bytes) pass 0: every device hears them.
    BusResult feed(const QByteArray &bytes, int lineBaud, qint64 nowMs);
    // Drops frames cut short by silence.
    BusResult poll(qint64 nowMs);
    // Starts every reader afresh (a connection closed).
    void resetReaders() { readers_.clear(); }

private:
    void dispatch(const QList<ReadEvent> &read, int baud, qint64 nowMs, BusResult &out);
    bool anyListensAt(int baud) const;

    std::vector<std::unique_ptr<DeviceEngine>> devices_;
    QMap<int, FrameReader> readers_;   // by line speed
    qint64 silenceMs_;
};

} // namespace sim
