#pragma once
// One device operation's use of the port: open it if closed, write the parts
// of a frame with their pauses, drain, close. The first fault stops the rest,
// closes the port and is reported once, at the moment it happens, to whoever
// shows it; the session itself shows nothing.

#include "link/device_link.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace devlink {

// One write of a frame and what follows it.
struct FramePart {
    QByteArray bytes;
    int pauseAfterMs = 0;     // a pause after the part
    bool drainAfter = false;  // wait for the part to leave the port first
};

class PortSession {
public:
    // Called once with the first fault (a port fault number).
    using FaultReport = std::function<void(int fault)>;

    // progress is told how long the output has left while the session waits
    // for it, and 0 once each wait is over.
    PortSession(DeviceLink &link, FaultReport report, DrainProgress progress = {});
    // A port the session opened and left open is closed (a fault then found
    // is reported like any other).
    ~PortSession();
    PortSession(const PortSession &) = delete;
    PortSession &operator=(const PortSession &) = delete;

    // Opens the port when closed and lets it settle. False on a fault.
    bool open(int settleMs = 5);
    // Writes the parts in order through the block writer. On a fault the
    // rest is not written and the port is closed. False on a fault, and at
    // once when an earlier step failed.
    bool write(const QList<FramePart> &parts);
    bool write(const QByteArray &bytes) { return write(QList<FramePart>{{bytes}}); }
    void pause(int ms);
    // Waits until everything written has left the port (see
    // DeviceLink::WaitOutputDrained). A sender says done only after this: a
    // port that fails meanwhile is reported and closed, and it is false.
    bool drain();
    // Closes with the link's pauses. A fault met while the port was open and
    // not yet reported is reported now. True when the whole session was sound.
    bool close();
    // The same for a session that wrote nothing (see CloseUnusedPort).
    bool closeUnused();

    bool ok() const { return fault_ == 0; }
    int fault() const { return fault_; }
    DeviceLink &link() { return link_; }

private:
    void fail(int fault);
    // Runs a wait of the link with the progress report, ending it with 0.
    int reporting(const std::function<int(const DrainProgress &)> &wait);
    void abandon();

    DeviceLink &link_;
    FaultReport report_;
    DrainProgress progress_;
    int fault_ = 0;
    bool opened_ = false;
    bool closed_ = false;
};

} // namespace devlink
