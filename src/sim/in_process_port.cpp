/*
 * Simulates a serial port against a device bus without a timer or thread of its own. write()
 * either feeds the bus at once or queues bytes that send() lets cross at the line's rate; take()
 * records what the bus answers and files each reply under its arrival time. catchUp() ties this
 * together: it sends, polls the bus, then moves due replies to the receive buffer. Calls that read
 * or change the traffic run it first, so what they see depends on the clock at that moment.
 */
#include "sim/in_process_port.h"

#include "platform/clock.h"

#include <limits>

namespace sim {

QList<LineEvent> LineRecord::frames() const
{
    return ofKind(LineEvent::FrameHeard);
}

QList<QByteArray> LineRecord::framesTakenBy(quint8 address) const
{
    QList<QByteArray> out;
    for (const LineEvent &e : events)
        if (e.kind == LineEvent::FrameHeard && e.frame && e.addressed.contains(address))
            out << e.frame->bytes;
    return out;
}

QList<LineEvent> LineRecord::ofKind(LineEvent::Kind kind) const
{
    QList<LineEvent> out;
    for (const LineEvent &e : events)
        if (e.kind == kind)
            out << e;
    return out;
}

InProcessPort::InProcessPort(QString systemName, DeviceBus &bus, platform::Clock &clock,
                             LineRecord *record)
    : name_(std::move(systemName)), bus_(bus), clock_(clock), record_(record ? record : &ownRecord_)
{
}

int InProcessPort::open()
{
    // Failed attempts count too. With an open fault set, fault_ and the line are left alone, so a
    // vanished port stays vanished until an open succeeds.
    ++opens_;
    if (openFault_ != platform::FaultNone)
        return openFault_;
    // What arrived while we were closed is gone; what is still on its way
    // will be heard.
    catchUp();
    open_ = true;
    fault_ = platform::FaultNone;
    return platform::FaultNone;
}

void InProcessPort::close()
{
    if (!open_)
        return;
    ++closes_;
    catchUp();
    // The driver finishes what it was given; the replies to it come while
    // nobody listens.
    send(std::numeric_limits<qint64>::max());
    // Replies not yet due stay in pending_: catchUp() drops them if they fall due while closed,
    // but a port reopened sooner still hears them.
    open_ = false;
    received_.clear();
}

int InProcessPort::setBaudRate(int baud)
{
    baud_ = baud;
    return platform::FaultNone;
}

void InProcessPort::vanish()
{
    // Has to precede clearing the queue, so bytes that crossed before this moment still reach the
    // devices.
    catchUp();
    fault_ = platform::FaultDisconnected;
    outgoing_.clear();
    headSent_ = 0;
}

int InProcessPort::write(const QByteArray &bytes)
{
    if (!open_)
        return platform::FaultPortNotOpen;
    if (fault_ != platform::FaultNone)
        return fault_;
    // -1 means no countdown. After vanishAfterWrites(2) two writes pass and the third lands here;
    // going back to -1 keeps a reopened port from vanishing again.
    if (writesBeforeVanish_ == 0) {
        writesBeforeVanish_ = -1;
        vanish();
        return fault_;
    }
    if (writesBeforeVanish_ > 0)
        --writesBeforeVanish_;
    catchUp();
    record_->writes << bytes;
    record_->writeBauds << baud_;
    const qint64 now = clock_.nowMs();
    if (!paced_) {
        take(bus_.feed(bytes, baud_, now), now);
        return platform::FaultNone;
    }
    // An empty queue means an idle line, so these bytes start crossing now; otherwise send() sets
    // the start once the earlier write is through.
    if (outgoing_.isEmpty()) {
        headStartMs_ = now;
        headSent_ = 0;
    }
    outgoing_.append({bytes, baud_, now});
    return platform::FaultNone;
}

qint64 InProcessPort::bytesToWrite() const
{
    if (!open_)
        return 0;
    catchUp();
    qint64 left = -headSent_;
    for (const Outgoing &o : outgoing_)
        left += o.bytes.size();
    return left;
}

void InProcessPort::send(qint64 untilMs) const
{
    while (!outgoing_.isEmpty()) {
        const Outgoing &head = outgoing_.first();
        const qint64 size = head.bytes.size();
        const qint64 rate = head.baud > 0 ? head.baud : 1200;
        // The bytes wholly on the line by then, and when the last of them got there.
        const qint64 crossed = untilMs == std::numeric_limits<qint64>::max()
                                   ? size
                                   : qMin(size, qMax<qint64>(0, (untilMs - headStartMs_) * rate / 10000));
        if (crossed > headSent_) {
            // Rounded up, where crossed was rounded down: at 9600 baud 10 ms let 9 bytes cross,
            // and the ninth is timed at 10 ms, so not past untilMs.
            const qint64 at = headStartMs_ + (crossed * 10000 + rate - 1) / rate;
            take(bus_.feed(head.bytes.mid(headSent_, crossed - headSent_), head.baud, at), at);
            headSent_ = crossed;
        }
        if (headSent_ < size)
            return;
        // Worked out before removeFirst(), which ends the life of head. The next write starts at
        // this time or when it was written, whichever is later.
        const qint64 doneAt = headStartMs_ + (size * 10000 + rate - 1) / rate;
        outgoing_.removeFirst();
        headSent_ = 0;
        if (!outgoing_.isEmpty())
            headStartMs_ = qMax(doneAt, outgoing_.first().writtenMs);
    }
}

void InProcessPort::take(const BusResult &result, qint64 atMs) const
{
    record_->events += result.events;
    for (const Reply &reply : result.replies) {
        const qint64 at = atMs + qMax(reply.delayMs, 0);
        record_->replies.append({at, reply});
        // After everything due no later, so two parts keep their order.
        qsizetype i = pending_.size();
        while (i > 0 && pending_[i - 1].atMs > at)
            --i;
        pending_.insert(i, Pending{at, reply.bytes});
    }
}

void InProcessPort::catchUp() const
{
    const qint64 now = clock_.nowMs();
    // Bytes that have crossed are fed with their own earlier times before the bus is polled for
    // the present.
    send(now);
    take(bus_.poll(now), now);
    while (!pending_.isEmpty() && pending_.first().atMs <= now) {
        const Pending p = pending_.takeFirst();
        if (open_)
            received_ += p.bytes;
    }
}

qint64 InProcessPort::bytesAvailable() const
{
    if (!open_)
        return 0;
    catchUp();
    return received_.size();
}

QByteArray InProcessPort::readAll()
{
    if (!open_)
        return {};
    catchUp();
    QByteArray out = received_;
    received_.clear();
    return out;
}

void InProcessPort::clear()
{
    if (!open_)
        return;
    // Replies already due are thrown away with the rest; later ones stay pending and remain
    // readable.
    catchUp();
    received_.clear();
}

int InProcessPort::pendingFault() const
{
    return open_ ? fault_ : platform::FaultNone;
}

std::unique_ptr<platform::SerialPort> InProcessPortFactory::create(const QString &systemName)
{
    auto port = std::make_unique<InProcessPort>(systemName, bus_, clock_, &record_);
    created << systemName;
    last = port.get();
    // Runs before the caller has the port, so an open fault scripted here already applies to the
    // first open().
    if (setup)
        setup(*port);
    return port;
}

} // namespace sim
