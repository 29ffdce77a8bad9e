/*
 * Runs a raw-mode pseudo-terminal pair: another program uses the slave through path_, while read
 * and write work on the master. open creates the pair and both descriptors stay held until close,
 * with -1 marking them closed. lineBaud reads the slave's settings, which are shared with whoever
 * opens the path.
 */
#include "platform/pseudo_terminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

int baudOfSpeed(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return -1;
    }
}

speed_t speedOfBaud(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    // Unlisted rates fall back: a request for 250000 sets 115200, and lineBaud then reports
    // 115200.
    default: return B115200;
    }
}

} // namespace

bool PseudoTerminal::supported()
{
    return true;
}

bool PseudoTerminal::open(int baud, QString *error)
{
    // Drops an earlier pair first, so reopening leaks no descriptors.
    close();
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        *error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        master_ = slave_ = -1;
        return false;
    }
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    const speed_t speed = speedOfBaud(baud);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave stays open here too: on Linux, reads from the master fail once the last slave
    // descriptor closes.
    path_ = QString::fromLocal8Bit(::ttyname(slave_));
    return true;
}

void PseudoTerminal::close()
{
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

QByteArray PseudoTerminal::read(qint64 maxBytes)
{
    QByteArray data;
    if (master_ < 0)
        return data;
    data.resize(qsizetype(maxBytes));
    const ssize_t n = ::read(master_, data.data(), size_t(data.size()));
    // The master is non-blocking, so -1 can simply mean nothing is waiting; that and a real error
    // both give an empty array.
    data.resize(n > 0 ? qsizetype(n) : 0);
    return data;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (master_ >= 0 && at < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + at, size_t(bytes.size() - at));
        // A full queue also ends the loop, so false can mean that a first part was already sent.
        if (n <= 0)
            break;
        at += n;
    }
    return at == bytes.size();
}

int PseudoTerminal::lineBaud() const
{
    termios t{};
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0)
        return -1;
    return baudOfSpeed(::cfgetospeed(&t));
}

} // namespace platform
