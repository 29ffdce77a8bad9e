#pragma once
// One connection to the broker through libmosquitto, driven by Qt's event
// loop in the calling thread: the socket watched by socket notifiers, the
// keep-alive by a timer. Commands run in the same thread, in nested event
// loops while they wait on the line, and the connection keeps being served
// meanwhile; no lock is needed, and one process can hold many connections
// without a thread each. MQTT 5, QoS 1.

#include "mqtt/broker_options.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTcpSocket;
struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace mqtt {

// The pause before reconnect attempt n (0 is the first): 1 s, doubling, at
// most 30 s.
int ReconnectDelayMs(int attempt);

// How long a connection attempt waits for the broker's host to answer.
constexpr int kProbeTimeoutMs = 10000;

// How long a stop waits for the broker to take what went before the goodbye.
constexpr int kGoodbyeLimitMs = 5000;

// How long the broker keeps a persistent session while its client is away.
inline constexpr quint32 kSessionExpirySeconds = 7 * 24 * 3600;

class MqttClient : public QObject {
    Q_OBJECT
public:
    // Runs `then` after ms milliseconds; tests give their own.
    using Scheduler = std::function<void(int ms, std::function<void()> then)>;

    // A persistent session keeps the client's subscriptions and the QoS 1
    // messages for it while it is away.
    MqttClient(const BrokerOptions &broker, const QString &clientId, bool persistentSession,
               QObject *parent = nullptr);
    ~MqttClient() override;

    // Published (retained, QoS 1) by the broker when the connection ends
    // without a goodbye. Set before start().
    void setWill(const QString &topic, const QByteArray &payload);
    // After a lost connection or a failed attempt, try again with back-off.
    void setReconnect(bool reconnect) { reconnect_ = reconnect; }
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    // How long an attempt waits for the broker's host to answer at all.
    void setAttemptLimit(int ms) { probeLimit_.setInterval(ms); }
    // Called inside the library as each message arrives, instead of
    // messageReceived: the library has already acknowledged a QoS 1 message
    // then, so what must survive a kill is written here. The payload is the
    // library's own buffer, valid during the call only: the hook copies what
    // it keeps, and a payload it refuses is never copied. retained: the
    // message carries the retain flag (as published, on a subscription that
    // keeps it).
    using ArrivalHook = std::function<void(const QString &topic, const QByteArray &payload, bool retained)>;
    void setArrivalHook(ArrivalHook hook) { arrival_ = std::move(hook); }
    // The largest packet the client takes (MQTT 5 Maximum Packet Size): the
    // broker sends nothing larger. 0: no bound. Set before start().
    void setMaximumPacketSize(quint32 bytes) { maximumPacketSize_ = bytes; }

    void start();
    // Says goodbye (no will) once the broker has acknowledged what was
    // published before, waiting on the event loop at most kGoodbyeLimitMs.
    void stop();
    bool isConnected() const { return connected_; }

    // The message id, or -1 when it could not be queued. While the
    // connection is down the message waits (id 0) and goes first when it is
    // back: a result finished meanwhile is not lost. With an expiry the
    // broker drops the message from a queue it waited in that long.
    int publish(const QString &topic, const QByteArray &payload, bool retain,
                std::optional<quint32> expirySeconds = std::nullopt);
    // liveOnly: no retained messages at subscription, and the retain flag of
    // each message as its publisher set it, so a retained one can be told.
    int subscribe(const QString &filter, int qos = 1, bool liveOnly = false);

    QString lastError() const { return lastError_; }

signals:
    void connected();
    // A connection attempt failed or the connection ended; error in words.
    void disconnected(const QString &error);
    void messageReceived(const QString &topic, const QByteArray &payload);
    // The broker's answer to a publish: reason 0 accepted, 0x80 and above refused.
    void published(int mid, int reason);
    void subscribed(int mid, const QList<int> &granted);

private:
    static void onConnect(mosquitto *, void *self, int rc, int flags, const mosquitto_property *);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message, const mosquitto_property *);
    static void onPublish(mosquitto *, void *self, int mid, int reason, const mosquitto_property *);
    static void onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted,
                            const mosquitto_property *);
    static int onKeyPassphrase(char *buf, int size, int rwflag, void *mosq);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    QString setUpTls();
    void connectNow();
    void connectLibrary();
    void endProbe();
    void watchSocket();
    void unwatchSocket();
    void afterLoop(int rc);
    void lost(const QString &error);
    void updateWrite();
    // Runs the event loop until done() holds, the connection ends or the
    // goodbye's time is up.
    void waitForGoodbye(std::function<bool()> done);

    BrokerOptions broker_;
    mosquitto *mosq_ = nullptr;
    bool persistent_ = false;
    bool reconnect_ = true;
    bool connected_ = false;
    bool stopped_ = false;
    bool started_ = false;
    int attempt_ = 0;
    int generation_ = 0;
    Scheduler scheduler_;
    ArrivalHook arrival_;
    quint32 maximumPacketSize_ = 0;
    QTcpSocket *probe_ = nullptr;   // does the broker answer? (see connectNow)
    QTimer probeLimit_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QTimer misc_;
    QString lastError_;
    QString refusal_;
    QString setupError_;   // what stops every connection attempt
    bool passphraseAsked_ = false;   // OpenSSL wanted the key's passphrase
    bool keyMismatch_ = false;       // the key is not the certificate's
    QSet<int> unacknowledged_;   // publishes the broker has not answered
    bool goodbyeSent_ = false;
    std::function<void()> goodbyeCheck_;   // while stop() waits
    struct Waiting {
        QString topic;
        QByteArray payload;
        bool retain;
        std::optional<quint32> expirySeconds;
    };
    QList<Waiting> outbox_;
};

// Words for the broker's refusal of a publish.
QString RefusalText(int reason);
// Words for a connection refusal from the broker or a libmosquitto error.
QString ConnectErrorText(int rc, bool fromBroker);
// Words for a failed TCP connection to the broker's host; systemWords when
// there are none of our own.
QString ProbeErrorText(QAbstractSocket::SocketError error, const QString &systemWords);

inline const QString kCertificateFileText = QStringLiteral("无法读取证书文件：%1");
inline const QString kKeyFileText = QStringLiteral("无法读取私钥文件：%1");
inline const QString kKeyPassphraseWrongText =
    QStringLiteral("无法解开私钥文件 %1：--key-passphrase-file 中的口令不对");
inline const QString kKeyNotOfCertificateText =
    QStringLiteral("私钥文件 %1 与证书文件 %2 不匹配：--key 应是 --cert 中证书的私钥");
inline const QString kConnectFailedText = QStringLiteral("无法连接消息代理 %1:%2：%3");

} // namespace mqtt
