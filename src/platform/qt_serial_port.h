#pragma once
// A local serial port (or pseudo-terminal) through QSerialPort.

#include "platform/clock.h"
#include "platform/serial_port.h"

#include <QSerialPort>

#include <functional>

namespace platform {

class QtSerialPort : public SerialPort {
public:
    // With a clock, the open and the close wait through it instead of
    // blocking (see aside).
    explicit QtSerialPort(const QString &systemName, Clock *clock = nullptr);
    ~QtSerialPort() override;

    QString systemName() const override { return name_; }
    int open() override;
    void close() override;
    bool isOpen() const override { return !away_ && port_.isOpen(); }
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
    // Runs work (an open or a close) with the port on a helper thread when
    // there is a clock to wait through, here otherwise; its result.
    bool aside(const std::function<bool()> &work);
    void onError(QSerialPort::SerialPortError error);

    QString name_;
    Clock *clock_ = nullptr;
    bool away_ = false;   // the port is on the helper thread, opening or closing
    int baud_ = 115200;
    int pendingFault_ = FaultNone;
    mutable QSerialPort port_;
};

} // namespace platform
