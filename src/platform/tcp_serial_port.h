#pragma once
// A serial line reached through an Ethernet-to-serial server: raw bytes over a
// TCP connection, "tcp://host:port". The server's own line speed is set on the
// server; setBaudRate only records the value (baud changes reach the devices).

#include "platform/clock.h"
#include "platform/serial_port.h"

#include <QTcpSocket>

namespace platform {

class TcpSerialPort : public SerialPort {
public:
    // With a clock, connecting and closing wait through it (the window keeps
    // painting); without one they block.
    explicit TcpSerialPort(const QString &url, Clock *clock = nullptr);
    ~TcpSerialPort() override;

    QString systemName() const override { return url_; }
    int open() override;
    void close() override;
    bool isOpen() const override;
    int setBaudRate(int baud) override;
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void clear() override;
    int pendingFault() const override;

    // How long open() waits for the server to accept.
    static constexpr int kConnectTimeoutMs = 3000;

    // Host and port of a "tcp://host:port" name; false when malformed.
    static bool parseUrl(const QString &url, QString *host, quint16 *port);

private:
    // Moves whatever the socket holds without waiting, and notices a peer
    // that went away, so polling readers work without an event loop.
    void pump() const;
    // Waits up to ms for the socket to reach the state; true when it did.
    bool waitForState(QAbstractSocket::SocketState state, int ms);

    QString url_;
    Clock *clock_ = nullptr;
    int baud_ = 115200;
    bool open_ = false;
    mutable int pendingFault_ = FaultNone;
    mutable QTcpSocket socket_;
};

} // namespace platform
