#include "sim/in_process_port.h"

#include "platform/clock.h"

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
    fault_ = platform::FaultDisconnected;
}

int InProcessPort::write(const QByteArray &bytes)
{
    if (!open_)
        return platform::FaultPortNotOpen;
    if (fault_ != platform::FaultNone)
        return fault_;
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
    take(bus_.feed(bytes, baud_, clock_.nowMs()));
    return platform::FaultNone;
}

void InProcessPort::take(const BusResult &result) const
{
    const qint64 now = clock_.nowMs();
    record_->events += result.events;
    for (const Reply &reply : result.replies) {
        const qint64 at = now + qMax(reply.delayMs, 0);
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
    take(bus_.poll(now));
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
    if (setup)
        setup(*port);
    return port;
}

} // namespace sim
