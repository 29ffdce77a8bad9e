#include "platform/qt_serial_port.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace platform {

QtSerialPort::QtSerialPort(const QString &systemName, Clock *clock) : name_(systemName), clock_(clock)
{
    port_.setPortName(systemName);
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
}

QtSerialPort::~QtSerialPort()
{
    if (port_.isOpen())
        port_.close();
}

int QtSerialPort::faultForOpenError(QSerialPort::SerialPortError error, const QString &systemName)
{
    switch (error) {
    case QSerialPort::NoError:
        return FaultNone;
    case QSerialPort::DeviceNotFoundError:
        return FaultInvalidPort;
    case QSerialPort::PermissionError: {
#ifndef Q_OS_UNIX
        // Windows refuses a held port with "access denied"; rights on a COM
        // port are nothing a user sets.
        Q_UNUSED(systemName);
#else
        QString path = systemName;
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QStringLiteral("/dev/"));
        const QByteArray native = QFile::encodeName(path);
        if (::access(native.constData(), R_OK | W_OK) != 0)
            return FaultPermissionDenied;
#endif
        return FaultPortInUse;
    }
    case QSerialPort::OpenError:
        return 8013;   // already open
    case QSerialPort::UnsupportedOperationError:
        return 8006;
    case QSerialPort::ResourceError:
        return FaultDisconnected;
    default:
        return 8010;
    }
}

int QtSerialPort::open()
{
    pendingFault_ = FaultNone;
    if (port_.isOpen())
        return FaultNone;
    port_.setPortName(name_);
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(0);
    if (!openPort()) {
        const int fault = faultForOpenError(port_.error(), name_);
        port_.clearError();
        pendingFault_ = FaultNone;
        return fault == FaultNone ? 8010 : fault;
    }
    pendingFault_ = FaultNone;
    return FaultNone;
}

bool QtSerialPort::openPort()
{
    // The open writes the port's lock file through to the disk and sets the
    // line up (a USB adapter's driver may take longer still): tens of
    // milliseconds on a busy disk, which the window would spend frozen.
    return aside([this] { return port_.open(QIODevice::ReadWrite); });
}

bool QtSerialPort::aside(const std::function<bool()> &work)
{
#ifdef Q_OS_UNIX
    if (clock_ && QCoreApplication::instance()) {
        // The work runs through the clock's runAside: on a helper thread
        // while the clock's pauses keep this thread's event loop going. The
        // port belongs to no thread until the helper takes it (an object of
        // no thread may be taken by any); then it comes back here, and its
        // notifiers follow it.
        QThread *const home = port_.thread();
        port_.moveToThread(nullptr);
        away_ = true;
        const bool result = clock_->runAside([&] {
            port_.moveToThread(QThread::currentThread());
            const bool done = work();
            port_.moveToThread(home);
            return done;
        });
        away_ = false;
        return result;
    }
#endif
    return work();
}

void QtSerialPort::close()
{
    if (port_.isOpen()) {
        // The close puts the line's settings back and removes the lock file:
        // a disk write the window would wait for, as it would for the open.
        aside([this] {
            port_.close();
            return true;
        });
    }
    port_.clearError();
}

int QtSerialPort::setBaudRate(int baud)
{
    baud_ = baud;
    if (port_.isOpen() && !port_.setBaudRate(baud))
        return FaultBaudUnsupported;
    return FaultNone;
}

int QtSerialPort::write(const QByteArray &bytes)
{
    if (!port_.isOpen())
        return FaultPortNotOpen;
    if (pendingFault_ != FaultNone)
        return pendingFault_;
    if (port_.write(bytes) != bytes.size())
        return pendingFault_ != FaultNone ? pendingFault_ : int(FaultWriteFailed);
    return FaultNone;
}

qint64 QtSerialPort::bytesToWrite() const
{
    if (!port_.isOpen())
        return 0;
    // Qt's own buffer, then what the driver was handed and has not sent.
    qint64 pending = port_.bytesToWrite();
#ifdef Q_OS_UNIX
    int queued = 0;
    if (::ioctl(int(port_.handle()), TIOCOUTQ, &queued) == 0 && queued > 0)
        pending += queued;
#endif
#ifdef Q_OS_WIN
    COMSTAT status{};
    DWORD errors = 0;
    if (::ClearCommError(reinterpret_cast<HANDLE>(port_.handle()), &errors, &status))
        pending += status.cbOutQue;
#endif
    return pending;
}

qint64 QtSerialPort::bytesAvailable() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray QtSerialPort::readAll()
{
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

void QtSerialPort::clear()
{
    if (!port_.isOpen())
        return;
    port_.readAll();
    port_.clear(QSerialPort::Input);
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    // The first fault names the cause; what follows is its consequence.
    if (!port_.isOpen() || pendingFault_ != FaultNone)
        return;
    switch (error) {
    case QSerialPort::ResourceError:
        pendingFault_ = FaultDisconnected;
        break;
    case QSerialPort::ReadError:
#ifdef Q_OS_UNIX
        // A read error on an open line is a hang-up: the far side went away
        // (adapter pulled, pty master closed). Qt says ReadError when the read
        // side notices first and ResourceError when a write does; the operator
        // must see the same text either way.
        pendingFault_ = FaultDisconnected;
#else
        pendingFault_ = FaultReadError;
#endif
        break;
    case QSerialPort::WriteError:
        pendingFault_ = FaultWriteFailed;
        break;
    default:
        break;
    }
}

} // namespace platform
