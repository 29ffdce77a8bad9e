/*
 * Plays the device's end of a serial line through the master of a pseudo-terminal, while the port
 * under test opens the slave by its path.
 */
#include "support/pty.h"

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace testing {

Pty::Pty()
{
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    slavePath = QString::fromLocal8Bit(name);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::close(slave);
}

void Pty::closeMaster()
{
    if (master >= 0)
        ::close(master);
    // Makes a second call harmless, as when the destructor follows an explicit close.
    master = -1;
}

QByteArray Pty::read(qsizetype count, int limitMs)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // The master does not block, so an empty read waits briefly and tries again. The result can
    // exceed count, as one read takes up to 4096 bytes.
    while (got.size() < count && t.elapsed() < limitMs) {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            QTest::qWait(2);
    }
    return got;
}

bool Pty::send(const QByteArray &bytes)
{
    return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

} // namespace testing
