#pragma once
// A local serial port (or pseudo-terminal) through QSerialPort.

#include "platform/clock.h"
#include "platform/serial_port.h"

#include <QSerialPort>

namespace platform {

class QtSerialPort : public SerialPort {
public:
    // With a clock, the open waits through it instead of blocking (see openPort).
    explicit QtSerialPort(const QString &systemName, Clock *clock = nullptr);
    ~QtSerialPort() override;

    QString systemName() const override { return name_; }
    int open() override;
    void close() override;
    bool isOpen() const override { return !opening_ && port_.isOpen(); }
    int setBaudRate(int baud) override;
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void clear() override;
    int pendingFault() const override { return pendingFault_; }

    // Maps a failed open onto the link's fault numbers. A held port and a
    // port we may not open give the same Qt error; the device node's access
    // rights tell them apart.
    static int faultForOpenError(QSerialPort::SerialPortError error, const QString &systemName);

private:
    bool openPort();
    void onError(QSerialPort::SerialPortError error);

    QString name_;
    Clock *clock_ = nullptr;
    bool opening_ = false;   // the port is away on the helper thread
    int baud_ = 115200;
    int pendingFault_ = FaultNone;
    mutable QSerialPort port_;
};

} // namespace platform
