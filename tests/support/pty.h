#pragma once
// A pseudo-terminal for tests that play the device: the port under test opens
// the slave like a serial port, the test reads and writes the master side.

#include <QByteArray>
#include <QString>

namespace testing {

struct Pty {
    Pty();
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    // The far side goes away, as a pulled adapter does.
    void closeMaster();
    // What the port sent, waiting (with the event loop running) for up to
    // count bytes or until the time is up.
    QByteArray read(qsizetype count, int limitMs = 3000);
    // Bytes from the device; false when not all were taken.
    bool send(const QByteArray &bytes);

    int master = -1;
    QString slavePath;   // empty when no pseudo-terminal could be made
};

} // namespace testing
