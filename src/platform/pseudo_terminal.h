#pragma once
// The device's end of a pseudo-terminal, for the virtual caption inserter: the
// program opens the other end as it opens a serial port. Windows has none;
// there the virtual devices listen on TCP only.

#include <QByteArray>
#include <QString>

namespace platform {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Whether this system has pseudo-terminals at all.
    static bool supported();

    // Raw bytes at the given line speed until the program sets the line up;
    // the far end stays open, so the program may open and close it at will.
    bool open(int baud, QString *error);
    void close();
    bool isOpen() const { return master_ >= 0; }

    // The end the program opens (/dev/pts/N).
    QString path() const { return path_; }
    // For a QSocketNotifier that tells when bytes are waiting.
    qintptr readHandle() const { return master_; }

    // What the program sent, up to maxBytes, without waiting.
    QByteArray read(qint64 maxBytes);
    // Writes all of bytes; false when the far end took less.
    bool write(const QByteArray &bytes);
    // The line speed the program set, -1 when it is none a device knows.
    int lineBaud() const;

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace platform
