#pragma once
// The serial line as the link sees it: one port, opened and closed per operation.
// Implementations: a QSerialPort for local ports, a TCP socket for
// Ethernet-to-serial servers, and fakes in the tests.

#include <QByteArray>
#include <QString>

namespace platform {

// Faults of a port, numbered as the link reports them to the operator.
// The first group are the classic serial-control numbers; the second group are
// faults that a modern port has and the classic table did not.
enum PortFault : int {
    FaultNone = 0,
    FaultInvalidPort = 8002,        // the port does not exist
    FaultPortInUse = 8005,          // held by another program
    FaultBaudUnsupported = 8007,
    FaultPortNotOpen = 8018,
    FaultReadError = 8020,
    FaultPermissionDenied = 9001,   // the device node exists but we may not open it
    FaultDisconnected = 9002,       // the port vanished while open (USB pulled, TCP dropped)
    FaultConnectionRefused = 9003,  // a network port that nobody answers
    FaultWriteFailed = 9004,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // The system name of the port ("/dev/ttyUSB0", "COM3", "tcp://host:port").
    virtual QString systemName() const = 0;

    // Opens the port for reading and writing at the line settings last set.
    // Returns FaultNone or the fault.
    virtual int open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Line settings are always <baud>,N,8,1 without handshake. May be called
    // while open or closed; a closed port applies them at the next open.
    virtual int setBaudRate(int baud) = 0;
    virtual int baudRate() const = 0;

    // Queues bytes for sending. Returns FaultNone or the fault.
    virtual int write(const QByteArray &bytes) = 0;
    // Bytes handed to the port and not yet on the wire, as far as we can
    // tell: the port's own buffer and the system's output queue.
    virtual qint64 bytesToWrite() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // Empties the receive queue.
    virtual void clear() = 0;

    // A fault that happened while the port was open (the port vanished, a
    // read failed); FaultNone otherwise. Cleared by open().
    virtual int pendingFault() const = 0;
};

} // namespace platform
