#pragma once
// The one link to the devices: which port and baud rate, the open / write /
// close discipline of every operation, and the texts of port faults.

#include "platform/serial_port.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Clock;
class Dialogs;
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
    // With a clock, network ports wait through it instead of blocking.
    explicit SystemPortFactory(platform::Clock *clock = nullptr) : clock_(clock) {}
    std::unique_ptr<platform::SerialPort> create(const QString &systemName) override;

private:
    platform::Clock *clock_;
};

// The text shown for a port fault; the empty text for fault 0.
// portItem is the port list's text ("COM3"), systemName the port it stands for.
QString SerialErrorText(int fault, const QString &portItem, const QString &systemName);
inline const QString kSerialErrorTitle = QStringLiteral("警告！");

class DeviceLink {
public:
    // resolve maps a COM number to a system port name.
    using Resolver = std::function<QString(int comNumber)>;

    DeviceLink(PortFactory &factory, platform::Clock &clock, platform::Dialogs &dialogs,
               Resolver resolve);
    ~DeviceLink();

    // Port number 1 to 12 (COMn). The system port it stands for is resolved
    // now and kept until the port is chosen again: a pulled USB adapter must
    // not shift COM1 onto another line.
    void setPortNumber(int number);
    int portNumber() const { return portNumber_; }
    QString portItemText() const;
    // The system port the current COM number stands for.
    QString systemPortName() const { return portSystemName_; }

    // Line settings: <baud>,N,8,1. Applies at once when the port is open.
    void setBaudRate(int baud);
    int baudRate() const { return baud_; }

    bool isOpen() const;

    // Opens the port when closed, then pauses 5 ms. On a fault shows its text
    // and returns false: the caller abandons its operation.
    bool OpenPortIfClosed();
    // 0 when the port is open afterwards, else the fault (already shown).
    int TryOpenPort();
    // Waits for queued output to leave (bounded), then closes with the usual
    // pauses. A fault met while open and not yet shown is shown now. Returns
    // that fault (0 when the port was sound), so a sender does not count as
    // done what may not have reached the devices.
    int ClosePort();
    // Waits until the output has left the port, bounded by the wire time of
    // what is queued plus a margin, or until the port fails.
    void WaitOutputDrained();
    void ShowSerialError(int fault);

    // Called when fault 8002 resets the port list to "关闭".
    void setOnInvalidPort(std::function<void()> callback) { onInvalidPort_ = std::move(callback); }
    // Called while waiting, so the window can keep painting (the real clock
    // already runs the event loop; nothing else is needed in the program).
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
    platform::Dialogs &dialogs_;
    Resolver resolve_;
    std::unique_ptr<platform::SerialPort> port_;
    QString portSystemName_;
    int portNumber_ = 1;
    int baud_ = 115200;
    bool faultShown_ = false;
    std::function<void()> onInvalidPort_;
};

} // namespace devlink
