#pragma once
// The devices of a DeviceBus behind a serial port in the same process, on any
// clock: the program's real link talks to the virtual devices without a
// pseudo-terminal or a second program, and on a fake clock without waiting.
//
// Bytes reach the line the moment they are written (no wire time), or, paced,
// at the line's rate as a real port sends them; a reply becomes readable
// delayMs after the frame it answers. Everything happens when the port is
// used: each call first brings the line up to the clock's time.

#include "link/device_link.h"
#include "platform/serial_port.h"
#include "sim/device_bus.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace platform {
class Clock;
}

namespace sim {

// What the line carried, for tests to look at: every line event and every
// reply a device sent, in order.
struct LineRecord {
    struct SentReply {
        qint64 atMs = 0;          // when the reply reached the line
        Reply reply;
    };
    QList<LineEvent> events;
    QList<SentReply> replies;
    QList<QByteArray> writes;     // every write that reached the line, as written
    QList<int> writeBauds;        // the line speed of each

    // The complete frames heard, in order.
    QList<LineEvent> frames() const;
    // The frames the device at this address took, in order.
    QList<QByteArray> framesTakenBy(quint8 address) const;
    // Line events of one kind.
    QList<LineEvent> ofKind(LineEvent::Kind kind) const;
};

class InProcessPort : public platform::SerialPort {
public:
    // The bus and the clock outlive the port. With a record, the port adds
    // to it (so several ports on one line share one record); otherwise it
    // keeps its own.
    InProcessPort(QString systemName, DeviceBus &bus, platform::Clock &clock,
                  LineRecord *record = nullptr);

    QString systemName() const override { return name_; }
    int open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    int setBaudRate(int baud) override;
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override;
    // Paced: the bytes not yet on the line. A pseudo-terminal reports none,
    // so this is what tests of draining go by.
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void clear() override;
    int pendingFault() const override;

    // Script.
    // Bytes leave at the line's rate, 10 bits a byte, one after the other,
    // and the devices hear each once it has crossed. A port closed with
    // bytes still queued lets them finish, as a serial driver does.
    void setPaced(bool paced) { paced_ = paced; }
    // The fault the next opens return (FaultNone: opens succeed).
    void setOpenFault(int fault) { openFault_ = fault; }
    // The port vanishes now, as a pulled adapter does: writes fail and
    // pendingFault() reports FaultDisconnected until the port is opened again;
    // bytes not yet on the line are lost.
    void vanish();
    // The port vanishes when a write is attempted after this many writes
    // (counted from now); that write does not reach the line.
    void vanishAfterWrites(int writes) { writesBeforeVanish_ = writes; }

    // Brings the line up to the clock's time: drops frames cut short by
    // silence and receives the replies that are due.
    void catchUp() const;

    const LineRecord &record() const { return *record_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }

private:
    struct Pending {
        qint64 atMs;
        QByteArray bytes;
    };
    // What was written and not yet on the line, at the speed it was written at.
    struct Outgoing {
        QByteArray bytes;
        int baud;
        qint64 writtenMs;
    };
    void take(const BusResult &result, qint64 atMs) const;
    // Hands the bytes that have crossed the line by untilMs to the devices.
    void send(qint64 untilMs) const;

    QString name_;
    DeviceBus &bus_;
    platform::Clock &clock_;
    LineRecord ownRecord_;
    LineRecord *record_;
    bool open_ = false;
    int baud_ = 115200;
    int openFault_ = platform::FaultNone;
    int fault_ = platform::FaultNone;
    int writesBeforeVanish_ = -1;
    bool paced_ = false;
    mutable QList<Outgoing> outgoing_;
    mutable qint64 headStartMs_ = 0;   // when the first of outgoing_ began to cross
    mutable qsizetype headSent_ = 0;   // its bytes on the line already
    int opens_ = 0;
    int closes_ = 0;
    // Bytes on their way to us, by arrival time, and those already arrived.
    mutable QList<Pending> pending_;
    mutable QByteArray received_;
};

// Hands out InProcessPorts on one shared bus, whatever the system name, so
// that a real DeviceLink can be built on them. The devices keep their state
// across the link's open and close and when the link makes a new port.
class InProcessPortFactory : public devlink::PortFactory {
public:
    InProcessPortFactory(DeviceBus &bus, platform::Clock &clock) : bus_(bus), clock_(clock) {}

    std::unique_ptr<platform::SerialPort> create(const QString &systemName) override;

    // Everything the line carried, through every port made here.
    const LineRecord &record() const { return record_; }
    // Applied to every new port (open faults, vanishing).
    std::function<void(InProcessPort &)> setup;
    // The port made last; owned by the link, valid while the link keeps it.
    InProcessPort *last = nullptr;
    QStringList created;

private:
    DeviceBus &bus_;
    platform::Clock &clock_;
    LineRecord record_;
};

} // namespace sim
