/*
 * Carries the serial port interface over a TCP socket. open parses the name, connects and sets
 * open_; after that the write, read and status calls run pump first, which moves data and checks
 * the connection. A drop is recorded in pendingFault_, by pump or by the socket's signals, and
 * stays there until the next open. open_ remains true after a drop, until close.
 */
#include "platform/tcp_serial_port.h"

#include <QUrl>

namespace platform {

TcpSerialPort::TcpSerialPort(const QString &url, Clock *clock) : url_(url), clock_(clock)
{
    QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_,
                     [this](QAbstractSocket::SocketError error) {
                         // pump's zero-length wait raises a timeout error whenever nothing has
                         // arrived, so timeouts are no fault. The open_ test keeps failed
                         // connection attempts out; open reports those itself.
                         if (open_ && error != QAbstractSocket::SocketTimeoutError)
                             pendingFault_ = FaultDisconnected;
                     });
    QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_, [this] {
        if (open_)
            pendingFault_ = FaultDisconnected;
    });
}

TcpSerialPort::~TcpSerialPort()
{
    // Cleared first, because abort can emit disconnected and the handler would take it for a lost
    // peer.
    open_ = false;
    socket_.abort();
}

bool TcpSerialPort::parseUrl(const QString &url, QString *host, quint16 *port)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("tcp"), Qt::CaseInsensitive) != 0)
        return false;
    if (parsed.host().isEmpty() || parsed.port() <= 0 || parsed.port() > 65535)
        return false;
    if (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        return false;
    *host = parsed.host();
    *port = quint16(parsed.port());
    return true;
}

int TcpSerialPort::open()
{
    pendingFault_ = FaultNone;
    if (open_)
        return FaultNone;
    QString host;
    quint16 port = 0;
    if (!parseUrl(url_, &host, &port))
        return FaultInvalidPort;
    socket_.abort();
    socket_.connectToHost(host, port);
    if (!waitForState(QAbstractSocket::ConnectedState, kConnectTimeoutMs)) {
        // Taken before abort, while it still describes the attempt. A timeout, like a refusal,
        // becomes FaultConnectionRefused; only an unknown host counts as an invalid port.
        const auto error = socket_.error();
        socket_.abort();
        return error == QAbstractSocket::HostNotFoundError ? FaultInvalidPort
                                                           : FaultConnectionRefused;
    }
    // Frames are small and paced by the protocol; do not let Nagle hold them.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    open_ = true;
    return FaultNone;
}

void TcpSerialPort::close()
{
    if (!open_)
        return;
    // Must precede the disconnect, or our own closing would be recorded as FaultDisconnected.
    open_ = false;
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        // The link has already waited for the output to drain; this only
        // covers what the socket still holds.
        socket_.disconnectFromHost();
        // The disconnect may complete at once, and waitForDisconnected may not be called on an
        // unconnected socket.
        if (socket_.state() != QAbstractSocket::UnconnectedState)
            waitForState(QAbstractSocket::UnconnectedState, 1000);
    }
    socket_.abort();
}

bool TcpSerialPort::isOpen() const
{
    return open_;
}

int TcpSerialPort::setBaudRate(int baud)
{
    baud_ = baud;
    return FaultNone;
}

int TcpSerialPort::write(const QByteArray &bytes)
{
    if (!open_)
        return FaultPortNotOpen;
    pump();
    if (pendingFault_ != FaultNone)
        return pendingFault_;
    if (socket_.write(bytes) != bytes.size())
        return FaultWriteFailed;
    socket_.flush();
    return FaultNone;
}

qint64 TcpSerialPort::bytesToWrite() const
{
    if (!open_)
        return 0;
    pump();
    // Bytes left after a drop will never go out; counting them would keep a caller waiting for the
    // output to drain.
    return socket_.state() == QAbstractSocket::ConnectedState ? socket_.bytesToWrite() : 0;
}

qint64 TcpSerialPort::bytesAvailable() const
{
    if (!open_)
        return 0;
    pump();
    return socket_.bytesAvailable();
}

QByteArray TcpSerialPort::readAll()
{
    if (!open_)
        return {};
    pump();
    return socket_.readAll();
}

void TcpSerialPort::clear()
{
    if (!open_)
        return;
    pump();
    socket_.readAll();
}

int TcpSerialPort::pendingFault() const
{
    if (open_)
        pump();
    return pendingFault_;
}

bool TcpSerialPort::waitForState(QAbstractSocket::SocketState state, int ms)
{
    if (!clock_) {
        return state == QAbstractSocket::ConnectedState ? socket_.waitForConnected(ms)
                                                        : socket_.waitForDisconnected(ms);
    }
    const qint64 start = clock_->nowMs();
    // Polls every 5 ms and relies on the pauses to let socket events run. With a limit of 3000, a
    // refusal after 40 ms ends the wait at the next poll instead of using up the time.
    while (socket_.state() != state) {
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            return state == QAbstractSocket::UnconnectedState;   // refused or gone
        if (clock_->nowMs() - start > ms)
            return false;
        clock_->pause(5);
    }
    return true;
}

void TcpSerialPort::pump() const
{
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        socket_.flush();
        socket_.waitForReadyRead(0);
    }
    // Checked after the read, since that is what can reveal a closed peer. Readers ignore the
    // fault, so bytes received before the drop can still be fetched.
    if (open_ && socket_.state() != QAbstractSocket::ConnectedState)
        pendingFault_ = FaultDisconnected;
}

} // namespace platform
