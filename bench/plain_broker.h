#pragma once
// What the broker benchmarks share: a plain Mosquitto anyone may use on a
// free loopback port, so that the figures are the broker's and ours rather
// than TLS's or the password checks', and a wait that keeps the event loop
// turning.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>

namespace bench {

inline bool WaitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PlainBroker {
public:
    // Started and taking connections, or ok() is false.
    PlainBroker()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        QFile conf(QDir(dir_.path()).filePath("mosquitto.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write("allow_anonymous true\nuser root\nmax_queued_messages 100000\nlog_type error\nlistener "
                   + QByteArray::number(port_) + " 127.0.0.1\n");
        conf.close();
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf.fileName()});
        ok_ = WaitUntil([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port_));
            return socket.waitForConnected(100);
        }, 10000);
    }
    ~PlainBroker()
    {
        process_.terminate();
        process_.waitForFinished();
    }

    bool ok() const { return ok_; }
    int port() const { return port_; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port_); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool ok_ = false;
};

} // namespace bench
