#pragma once
// The one link to the devices: which port and baud rate, the open / write /
// close discipline of every operation, and the texts of port faults. The link
// reports faults; showing them is the operation's business.

#include "platform/serial_port.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Clock;
} // namespace platform

namespace devlink {

class TrafficLog;

// Makes the port object for a system port name.
class PortFactory {
public:
    virtual ~PortFactory() = default;
    virtual std::unique_ptr<platform::SerialPort> create(const QString &systemName) = 0;
};

// Local ports through QSerialPort, "tcp://host:port" through a TCP socket.
class SystemPortFactory : public PortFactory {
public:
    // With a clock, ports wait through it instead of blocking: a network port
    // for its connection, a local port for its open.
    explicit SystemPortFactory(platform::Clock *clock = nullptr) : clock_(clock) {}
    std::unique_ptr<platform::SerialPort> create(const QString &systemName) override;

private:
    platform::Clock *clock_;
};

// The text shown for a port fault; the empty text for fault 0.
// portItem is the port list's text ("COM3"), systemName the port it stands for.
QString SerialErrorText(int fault, const QString &portItem, const QString &systemName);

// The time bytes take on a line at baud (10 bits a byte: start, 8 data,
// stop), in whole milliseconds rounded up.
qint64 WireTimeMs(qint64 bytes, int baud);

// Told while output drains: the time left at the line's rate.
using DrainProgress = std::function<void(qint64 msLeft)>;

class DeviceLink {
public:
    // resolve maps a COM number to a system port name.
    using Resolver = std::function<QString(int comNumber)>;

    DeviceLink(PortFactory &factory, platform::Clock &clock, Resolver resolve);
    ~DeviceLink();

    // Port number 1 to 12 (COMn). The system port it stands for is resolved
    // now and kept until the port is chosen again: a pulled USB adapter must
    // not shift COM1 onto another line.
    void setPortNumber(int number);
    int portNumber() const { return portNumber_; }
    QString portItemText() const;
    // The system port the current COM number stands for.
    QString systemPortName() const;

    // Line settings: <baud>,N,8,1. Applies at once when the port is open.
    void setBaudRate(int baud);
    int baudRate() const { return baud_; }

    bool isOpen() const;

    // Opens the port when closed, then pauses settleMs (5 ms by default).
    // Returns 0, or the fault: the caller abandons its operation.
    int OpenPortIfClosed(int settleMs = 5);
    // Waits for queued output to leave (bounded), then closes with the usual
    // pauses. Returns a fault met while the port was open (0 when it was
    // sound), so a sender does not count as done what may not have reached
    // the devices.
    int ClosePort(const DrainProgress &progress = {});
    // Closes a port through which nothing was written: there is no output
    // to let go first, so only the pause after closing is kept.
    int CloseUnusedPort();
    // Waits until the output has left the port: until what the port and the
    // system still hold is gone and, since a port may not see the last part
    // of the way (a pseudo-terminal, an adapter's own buffer, a network
    // server), the wire time of everything written has passed, counted at a
    // rate 2 % slow. Bounded by that wire time plus a margin. Returns the
    // fault of a port that failed meanwhile, 0 otherwise.
    int WaitOutputDrained(const DrainProgress &progress = {});
    // How long until the output has left, as WaitOutputDrained counts it.
    qint64 outputLeftMs() const;
    // The fault as the operator reads it, naming this link's port.
    QString faultText(int fault) const;

    platform::Clock &clock() { return clock_; }

    // Port I/O for the block writer and the reply reader.
    int write(const QByteArray &bytes);
    qint64 bytesToWrite() const;
    qint64 bytesAvailable() const;
    QByteArray readAll();
    void clearInput();
    // A fault of the open port (vanished, read error), FaultNone otherwise.
    int pendingFault() const;

    // What went on this link's line and came back; off until a file or a
    // listener takes its lines.
    TrafficLog &trafficLog() { return *traffic_; }

private:
    int openPort();
    void ensurePort();

    PortFactory &factory_;
    platform::Clock &clock_;
    Resolver resolve_;
    std::unique_ptr<platform::SerialPort> port_;
    std::unique_ptr<TrafficLog> traffic_;
    // Looked up at the first need when no port was chosen yet: finding the
    // n-th serial port of the system walks the whole device tree.
    mutable QString portSystemName_;
    mutable bool portResolved_ = false;
    int portNumber_ = 1;
    int baud_ = 115200;
    // When the last byte written will have left at the line's rate.
    qint64 outputDoneAtMs_ = 0;
};

} // namespace devlink
