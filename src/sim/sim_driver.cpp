/*
 * Moves bytes between a shared DeviceBus and its endpoints, one pseudo-terminal and any number of
 * TCP sockets. Incoming bytes go through readFrom(), which may hold them back to the line's pace,
 * then deliver(), which feeds the bus, emits its events and hands replies to sendReplies() for the
 * endpoint that asked. Nothing is connected until start() has run, and pacing, delayed replies and
 * the silence check all rely on a running Qt event loop. Because the endpoints share the bus,
 * losing one resets the frame readers for all of them.
 */
#include "sim/sim_driver.h"

#include "link/hex_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace sim {

// Endpoints stay in endpoints_ until the driver goes and are merely marked not alive. Timers and
// socket handlers hold raw pointers to them, so erasing one early would leave those dangling.
struct SimDriver::Endpoint {
    QString name;
    bool isPty = false;
    bool alive = true;
    QPointer<QTcpSocket> socket;
    qint64 received = 0;
    double credit = 0;           // bytes the wire has carried and we have not read
    qint64 refilledMs = 0;
    bool paced = false;          // waiting for the wire to carry more
    bool drained = true;         // nothing was waiting: the wire was idle
};

SimDriver::SimDriver(const DriverOptions &options, QObject *parent)
    : QObject(parent), options_(options), bus_(options.silenceMs)
{
    for (const DeviceConfig &c : options_.devices)
        bus_.add(c);
    // Device 0 supplies the default line speed in openPty() and readFrom(), so the bus must not be
    // empty.
    if (bus_.size() == 0)
        bus_.add(DeviceConfig{});
    clock_.start();
}

SimDriver::~SimDriver()
{
    closePty();
}

quint16 SimDriver::tcpPort() const
{
    return server_ ? server_->serverPort() : 0;
}

QString SimDriver::tcpAddress() const
{
    return server_ ? QStringLiteral("%1:%2").arg(server_->serverAddress().toString()).arg(tcpPort()) : QString();
}

bool SimDriver::start(QString *error)
{
    // On failure, whatever was opened before stays open until the driver is destroyed.
    if (options_.pty && !openPty(error))
        return false;
    if (options_.tcp) {
        QHostAddress address;
        if (!address.setAddress(options_.listenAddress)) {
            *error = QStringLiteral("not an address to listen on: %1").arg(options_.listenAddress);
            return false;
        }
        server_ = new QTcpServer(this);
        if (!server_->listen(address, options_.tcpPort)) {
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(options_.listenAddress).arg(options_.tcpPort).arg(server_->errorString());
            return false;
        }
        connect(server_, &QTcpServer::newConnection, this, &SimDriver::onNewConnection);
    }
    silenceTimer_ = new QTimer(this);
    connect(silenceTimer_, &QTimer::timeout, this, &SimDriver::pollSilence);
    // Silence is checked every 200 ms, so a frame cut short is dropped even when no further bytes
    // arrive to trigger it.
    silenceTimer_->start(200);
    return true;
}

// Call after start(): before that the path and address are empty and the port is 0.
QJsonObject SimDriver::readyJson() const
{
    QJsonObject o{{"type", "ready"}};
    o["pty"] = ptyPath_;
    o["tcp"] = tcpAddress();
    o["tcpPort"] = int(tcpPort());
    QJsonArray devices;
    for (int i = 0; i < bus_.size(); ++i)
        devices.append(QJsonObject{{"address", bus_.device(i).state().address},
                                   {"channel", bus_.device(i).state().channel},
                                   {"baud", bus_.device(i).baud()}});
    o["devices"] = devices;
    o["wireSpeed"] = options_.wireSpeed;
    return o;
}

bool SimDriver::openPty(QString *error)
{
    if (!pty_.open(bus_.device(0).baud(), error))
        return false;
    ptyPath_ = pty_.path();
    auto ep = std::make_unique<Endpoint>();
    ep->name = ptyPath_;
    ep->isPty = true;
    ep->refilledMs = nowMs();
    ptyEndpoint_ = ep.get();
    endpoints_.push_back(std::move(ep));
    ptyNotifier_ = new QSocketNotifier(pty_.readHandle(), QSocketNotifier::Read, this);
    connect(ptyNotifier_, &QSocketNotifier::activated, this, &SimDriver::onPtyReadable);
    return true;
}

void SimDriver::closePty()
{
    if (ptyNotifier_) {
        // A drop can come from within this notifier's own signal, through readFrom() and
        // deliver(), so deletion is deferred. It is disabled first because the handle is closed
        // before the deletion happens.
        ptyNotifier_->setEnabled(false);
        ptyNotifier_->deleteLater();
        ptyNotifier_ = nullptr;
    }
    pty_.close();
    if (ptyEndpoint_)
        ptyEndpoint_->alive = false;
}

int SimDriver::ptyLineBaud() const
{
    return pty_.lineBaud();
}

void SimDriver::onPtyReadable()
{
    readFrom(ptyEndpoint_);
}

void SimDriver::onNewConnection()
{
    // One signal may stand for several waiting connections, so take them all.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        auto ep = std::make_unique<Endpoint>();
        ep->name = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        ep->socket = socket;
        ep->refilledMs = nowMs();
        Endpoint *raw = ep.get();
        endpoints_.push_back(std::move(ep));
        if (options_.wireSpeed)
            socket->setReadBufferSize(512);   // leave the rest to TCP flow control
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            raw->alive = false;
            if (raw->socket)
                raw->socket->deleteLater();
            // Half a frame from this connection must not be completed by bytes from the next one.
            bus_.resetReaders();
            emit note(QStringLiteral("%1 disconnected").arg(raw->name));
        });
        emit note(QStringLiteral("%1 connected").arg(raw->name));
        lastActivityMs_ = nowMs();
    }
}

void SimDriver::readFrom(Endpoint *ep)
{
    if (!ep || !ep->alive || ep->paced)
        return;
    // A raw TCP stream carries no line speed, so it comes from the options or the first device.
    int baud = options_.serverBaud > 0 ? options_.serverBaud : bus_.device(0).baud();
    if (ep->isPty) {
        // The speed is read when the bytes are, which may be while the
        // program is already opening the line again and setting it up in
        // steps: a speed no device knows is such a moment, and the bytes
        // waiting were sent at the speed last seen.
        const int now = ptyLineBaud();
        if (now > 0)
            lastPtyBaud_ = now;
        // Before any usable speed has been seen, the reported value passes through as it is; zero
        // or less also turns pacing off below.
        baud = lastPtyBaud_ > 0 ? lastPtyBaud_ : now;
    }
    qint64 limit = 1 << 16;
    if (options_.wireSpeed && baud > 0) {
        // Ten bits a byte: 115200 baud gives 11.52 bytes per ms, 9600 gives 0.96.
        const double perMs = baud / 10000.0;
        const qint64 now = nowMs();
        if (ep->drained) {
            // An idle wire carried nothing: bytes start their way now.
            ep->drained = false;
            ep->refilledMs = now;
            ep->credit = 0;
        }
        // Credit grows with elapsed time but is capped at 20 ms of traffic, or 16 bytes on slow
        // lines, so a late timer cannot release a long burst. At 115200 baud the cap is 230.4
        // bytes, at 9600 it is 19.2.
        ep->credit = qMin(ep->credit + (now - ep->refilledMs) * perMs, qMax(16.0, perMs * 20));
        ep->refilledMs = now;
        // Whole bytes only; the fraction stays in credit. With 4.8 saved up, 4 bytes may be read
        // and 0.8 carries over.
        limit = qint64(ep->credit);
        if (limit <= 0) {
            // Wait until the wire has carried a few more bytes.
            const int waitMs = qMax(1, int(std::ceil((qMin(8.0, perMs * 5) - ep->credit) / perMs)));
            ep->paced = true;
            // The notifier would keep firing while unread bytes wait, so it rests until the timer
            // reads again.
            if (ep->isPty && ptyNotifier_)
                ptyNotifier_->setEnabled(false);
            QTimer::singleShot(waitMs, this, [this, ep] {
                ep->paced = false;
                if (ep->isPty && ptyNotifier_)
                    ptyNotifier_->setEnabled(true);
                readFrom(ep);
            });
            return;
        }
    }
    QByteArray data;
    if (ep->isPty) {
        data = pty_.read(qMin<qint64>(limit, 1 << 16));
    } else if (ep->socket) {
        data = ep->socket->read(limit);
    }
    // Getting less than allowed means the source ran dry, so the next bytes start from zero credit
    // and idle time earns none.
    if (data.size() < limit)
        ep->drained = true;
    if (data.isEmpty())
        return;
    if (options_.wireSpeed)
        ep->credit -= data.size();
    deliver(ep, data, baud);
    // More may be waiting: read on when the wire allows.
    if (options_.wireSpeed && ep->alive && data.size() >= limit) {
        ep->paced = false;
        QTimer::singleShot(1, this, [this, ep] { readFrom(ep); });
        if (ep->isPty && ptyNotifier_) {
            ptyNotifier_->setEnabled(false);
            QTimer::singleShot(1, this, [this] {
                if (ptyNotifier_)
                    ptyNotifier_->setEnabled(true);
            });
        }
    } else if (!ep->isPty && ep->socket && ep->socket->bytesAvailable() > 0) {
        QTimer::singleShot(0, this, [this, ep] { readFrom(ep); });
    }
}

void SimDriver::deliver(Endpoint *ep, QByteArray bytes, int lineBaud)
{
    lastActivityMs_ = nowMs();
    bool drop = false;
    // Counted per endpoint. With a limit of 100 and 90 received, a piece of 30 is cut to 10, which
    // the devices still hear before the line drops; replies to those bytes are not sent.
    if (options_.dropAfterBytes >= 0 && ep->received + bytes.size() >= options_.dropAfterBytes) {
        bytes.truncate(int(options_.dropAfterBytes - ep->received));
        drop = true;
    }
    ep->received += bytes.size();
    const BusResult r = bus_.feed(bytes, lineBaud, nowMs());
    for (const LineEvent &e : r.events)
        emit lineEvent(e);
    if (drop) {
        if (options_.dropOnce)
            options_.dropAfterBytes = -1;
        dropConnection(ep);
        return;
    }
    sendReplies(ep, r.replies);
}

void SimDriver::sendReplies(Endpoint *ep, const QList<Reply> &replies)
{
    for (const Reply &reply : replies) {
        // The reply is copied into the closure because it may run after the list is gone, and
        // alive is checked at sending time since the endpoint may have closed during the delay.
        auto send = [this, ep, reply] {
            if (!ep->alive)
                return;
            writeTo(ep, reply.bytes);
            emit replySent(reply.from, reply.bytes);
        };
        if (reply.delayMs <= 0)
            send();
        else
            QTimer::singleShot(reply.delayMs, this, send);
    }
}

void SimDriver::writeTo(Endpoint *ep, const QByteArray &bytes)
{
    lastActivityMs_ = nowMs();
    if (ep->isPty) {
        pty_.write(bytes);
    } else if (ep->socket) {
        ep->socket->write(bytes);
        // Flushing sends the reply now instead of when the event loop next gets to the socket.
        ep->socket->flush();
    }
}

void SimDriver::dropConnection(Endpoint *ep)
{
    emit connectionDropped(ep->name);
    if (ep->isPty) {
        closePty();
    } else if (ep->socket) {
        // Cleared before abort(), which can run the disconnected handler at once.
        ep->alive = false;
        ep->socket->abort();
        ep->socket->deleteLater();
    }
    bus_.resetReaders();
}

void SimDriver::feedLocal(const QByteArray &bytes)
{
    // Leaves lastActivityMs_ alone, so idleMs() does not count these bytes.
    const BusResult r = bus_.feed(bytes, 0, nowMs());
    for (const LineEvent &e : r.events)
        emit lineEvent(e);
}

void SimDriver::pollSilence()
{
    const BusResult r = bus_.poll(nowMs());
    for (const LineEvent &e : r.events)
        emit lineEvent(e);
}

QJsonObject SimDriver::eventJson(const LineEvent &e) const
{
    QJsonObject o;
    o["t"] = e.timeMs;
    // Wall-clock time of building this object, whereas "t" is the event's own time.
    o["time"] = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    o["baud"] = e.baud;
    switch (e.kind) {
    case LineEvent::FrameHeard: {
        o["type"] = "frame";
        o["cmd"] = e.info.command;
        o["name"] = e.info.name;
        o["addr"] = e.frame->address;
        QJsonArray to;
        for (quint8 a : e.addressed)
            to.append(a);
        o["to"] = to;
        o["fields"] = e.info.fields;
        o["meaning"] = e.info.meaning;
        o["length"] = int(e.frame->bytes.size());
        // Frame::header() stops before the queue addresses, so they are appended here.
        o["header"] = devlink::toHexText(e.frame->header() + e.frame->queue);
        o["bytes"] = devlink::toHexText(e.frame->bytes);
        break;
    }
    case LineEvent::Skip:
        o["type"] = "skip";
        o["reason"] = e.skipped.reason;
        // At most 64 bytes are shown; "length" gives the full count.
        o["bytes"] = devlink::toHexText(e.skipped.bytes.left(64));
        o["length"] = int(e.skipped.bytes.size());
        break;
    case LineEvent::Deaf:
        o["type"] = "deaf";
        o["reason"] = e.skipped.reason;
        o["length"] = int(e.skipped.bytes.size());
        break;
    }
    return o;
}

} // namespace sim
