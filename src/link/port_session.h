#pragma once
// One device operation's use of the port: open it if closed, write the parts
// of a frame with their pauses, drain, close. The first fault stops the rest,
// closes the port and is reported once, at the moment it happens, to whoever
// shows it; the session itself shows nothing.

#include <QByteArray>
#include <QList>
#include <functional>

namespace devlink {

class DeviceLink;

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

    PortSession(DeviceLink &link, FaultReport report);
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
    void drain();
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

    DeviceLink &link_;
    FaultReport report_;
    int fault_ = 0;
    bool opened_ = false;
    bool closed_ = false;
};

} // namespace devlink
