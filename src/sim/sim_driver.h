#pragma once
// Connects the devices of a line to the outside: a pseudo-terminal (whose line
// speed is read from the side the program configures) and a TCP listener that
// carries raw bytes as an Ethernet-to-serial server does. Optionally reads no
// faster than the line speed allows (10 bits a byte).

#include "platform/pseudo_terminal.h"
#include "sim/device_bus.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace sim {

struct DriverOptions {
    QList<DeviceConfig> devices;
    bool pty = platform::PseudoTerminal::supported();
    bool tcp = true;
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 tcpPort = 0;          // 0: any free port
    int serverBaud = 0;           // the TCP server's serial side; 0: the first device's speed
    bool wireSpeed = false;
    qint64 dropAfterBytes = -1;   // drop a connection after this many bytes
    bool dropOnce = false;        // only the first connection is dropped; later ones stay
    qint64 silenceMs = 1000;
};

class SimDriver : public QObject {
    Q_OBJECT
public:
    explicit SimDriver(const DriverOptions &options, QObject *parent = nullptr);
    ~SimDriver() override;

    bool start(QString *error);
    QString ptyPath() const { return ptyPath_; }
    quint16 tcpPort() const;
    QString tcpAddress() const;
    DeviceBus &bus() { return bus_; }
    qint64 nowMs() const { return clock_.elapsed(); }
    // The first line printed: where to connect.
    QJsonObject readyJson() const;
    // Milliseconds since bytes last moved on either endpoint.
    qint64 idleMs() const { return nowMs() - lastActivityMs_; }

    // Bytes that reach the devices without an endpoint (a demonstration),
    // at a line speed every device hears; answers go nowhere.
    void feedLocal(const QByteArray &bytes);

    // One JSON object per line event, for the headless log.
    QJsonObject eventJson(const LineEvent &event) const;

signals:
    void lineEvent(const sim::LineEvent &event);
    void replySent(quint8 from, const QByteArray &bytes);
    void connectionDropped(const QString &endpoint);
    void note(const QString &text);

private:
    struct Endpoint;

    bool openPty(QString *error);
    void closePty();
    void onPtyReadable();
    void onNewConnection();
    void onTcpReadable(Endpoint *endpoint);
    void readFrom(Endpoint *endpoint);
    void deliver(Endpoint *endpoint, QByteArray bytes, int lineBaud);
    void sendReplies(Endpoint *endpoint, const QList<Reply> &replies);
    void writeTo(Endpoint *endpoint, const QByteArray &bytes);
    void dropConnection(Endpoint *endpoint);
    int ptyLineBaud() const;
    int lastPtyBaud_ = -1;   // the last line speed a device knows
    void pollSilence();

    DriverOptions options_;
    DeviceBus bus_;
    QElapsedTimer clock_;
    qint64 lastActivityMs_ = 0;
    platform::PseudoTerminal pty_;
    QString ptyPath_;
    QSocketNotifier *ptyNotifier_ = nullptr;
    QTcpServer *server_ = nullptr;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    Endpoint *ptyEndpoint_ = nullptr;
    QTimer *silenceTimer_ = nullptr;
};

} // namespace sim
