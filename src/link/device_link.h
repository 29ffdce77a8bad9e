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
    int ClosePort();
    // Closes a port through which nothing was written: there is no output
    // to let go first, so only the pause after closing is kept.
    int CloseUnusedPort();
    // Waits until the output has left the port, bounded by the wire time of
    // what is queued plus a margin, or until the port fails.
    void WaitOutputDrained();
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

private:
    int openPort();
    void ensurePort();
    qint64 drainBoundMs(qint64 queued) const;

    PortFactory &factory_;
    platform::Clock &clock_;
    Resolver resolve_;
    std::unique_ptr<platform::SerialPort> port_;
    // Looked up at the first need when no port was chosen yet: finding the
    // n-th serial port of the system walks the whole device tree.
    mutable QString portSystemName_;
    mutable bool portResolved_ = false;
    int portNumber_ = 1;
    int baud_ = 115200;
};

} // namespace devlink
