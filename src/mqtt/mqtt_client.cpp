#include "mqtt/mqtt_client.h"

#include "mqtt/library_path.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <utility>

namespace mqtt {

namespace {

constexpr int kKeepAliveSeconds = 30;

constexpr const char16_t *kRefusedWords = u"连接被拒绝：代理没有运行，或端口不对";
constexpr const char16_t *kTimedOutWords = u"连接超时：代理所在的主机没有应答";
constexpr const char16_t *kHostUnreachableWords = u"无法到达代理所在的主机";
constexpr const char16_t *kNetworkUnreachableWords = u"无法到达代理所在的网络";
constexpr const char16_t *kResetWords = u"连接被对方重置";
constexpr const char16_t *kHostNotFoundWords = u"找不到代理所在的主机";

void InitLibrary()
{
    // The library's global setup has to come before its other calls and is shared by all clients
    // in the process.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QByteArray Local(const QString &text)
{
    return text.toUtf8();
}

const char *OrNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr : bytes.constData();
}

} // namespace

QString RefusalText(int reason)
{
    if (reason == MQTT_RC_NOT_AUTHORIZED)
        return QStringLiteral("无权发布到该主题");
    return QString::fromUtf8(mosquitto_reason_string(reason));
}

int ReconnectDelayMs(int attempt)
{
    // Attempts 0 to 4 give 1, 2, 4, 8 and 16 s. From 5 on the result is fixed at 30 s, which also
    // keeps the shift from overflowing as attempts add up.
    if (attempt >= 5)
        return 30000;
    return qMin(1000 << qMax(attempt, 0), 30000);
}

QString ProbeErrorText(QAbstractSocket::SocketError error, const QString &systemWords)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QString::fromUtf16(kRefusedWords);
    case QAbstractSocket::HostNotFoundError: return QString::fromUtf16(kHostNotFoundWords);
    case QAbstractSocket::SocketTimeoutError: return QString::fromUtf16(kTimedOutWords);
    // Qt says NetworkError for an unreachable host and network alike.
    case QAbstractSocket::NetworkError: return QString::fromUtf16(kHostUnreachableWords);
    case QAbstractSocket::RemoteHostClosedError: return QString::fromUtf16(kResetWords);
    default: return systemWords;
    }
}

QString ConnectErrorText(int rc, bool fromBroker)
{
    if (fromBroker) {
        switch (rc) {
        // Mosquitto answers a wrong password with "not authorized".
        case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
        case MQTT_RC_NOT_AUTHORIZED: return QStringLiteral("用户名或密码错误，或该用户无权连接");
        default: return QString::fromUtf8(mosquitto_reason_string(rc));
        }
    }
    switch (rc) {
    case MOSQ_ERR_CONN_LOST: return QStringLiteral("连接中断");
    case MOSQ_ERR_NO_CONN: return QStringLiteral("未连接");
    case MOSQ_ERR_TLS: return QStringLiteral("TLS 握手失败（检查 CA 证书和代理的主机名）");
    case MOSQ_ERR_KEEPALIVE: return QStringLiteral("代理长时间没有应答");
    default: break;
    }
    if (rc == MOSQ_ERR_ERRNO) {
        const int error = errno;
        // On Windows the library leaves Winsock's code in errno, which the C
        // library has no words for; the usual ones are worded here for both.
        struct Known {
            int posix;
            int winsock;
            const char16_t *words;
        };
        static const Known known[] = {
            {ECONNREFUSED, 10061, kRefusedWords},
            {ETIMEDOUT, 10060, kTimedOutWords},
            {EHOSTUNREACH, 10065, kHostUnreachableWords},
            {ENETUNREACH, 10051, kNetworkUnreachableWords},
            {ECONNRESET, 10054, kResetWords},
        };
        for (const Known &k : known) {
            if (error == k.posix || error == k.winsock)
                return QString::fromUtf16(k.words);
        }
#ifdef Q_OS_WIN
        return qt_error_string(error);
#else
        return QString::fromLocal8Bit(strerror(error));
#endif
    }
    return QString::fromUtf8(mosquitto_strerror(rc));
}

MqttClient::MqttClient(const BrokerOptions &broker, const QString &clientId, bool persistentSession,
                       QObject *parent)
    : QObject(parent), broker_(broker), persistent_(persistentSession)
{
    InitLibrary();
    const QByteArray id = Local(clientId);
    mosq_ = mosquitto_new(id.constData(), !persistentSession, this);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(mosq_, &MqttClient::onConnect);
    mosquitto_message_v5_callback_set(mosq_, &MqttClient::onMessage);
    mosquitto_publish_v5_callback_set(mosq_, &MqttClient::onPublish);
    mosquitto_subscribe_v5_callback_set(mosq_, &MqttClient::onSubscribe);
    if (!broker_.user.isEmpty())
        mosquitto_username_pw_set(mosq_, Local(broker_.user).constData(),
                                  broker_.password.isEmpty() ? nullptr : Local(broker_.password).constData());
    if (broker_.tls)
        setupError_ = setUpTls();
    // Not in memory longer than needed.
    broker_.password.fill(QLatin1Char(' '));
    broker_.password.clear();
    scheduler_ = [this](int ms, std::function<void()> then) { QTimer::singleShot(ms, this, std::move(then)); };
    probeLimit_.setSingleShot(true);
    probeLimit_.setInterval(kProbeTimeoutMs);
    connect(&probeLimit_, &QTimer::timeout, this, [this] {
        if (!probe_)
            return;
        endProbe();
        lost(ProbeErrorText(QAbstractSocket::SocketTimeoutError, QString()));
    });
    misc_.setInterval(1000);
    connect(&misc_, &QTimer::timeout, this, [this] {
        if (mosq_ && readNotifier_)
            afterLoop(mosquitto_loop_misc(mosq_));
    });
}

QString MqttClient::setUpTls()
{
    // The library would only say "invalid" and then talk plain TCP to the
    // TLS port: the file that cannot be read is named here instead.
    QByteArray names[3];
    const QString files[3] = {broker_.caFile, broker_.certFile, broker_.keyFile};
    for (int i = 0; i < 3; ++i) {
        if (files[i].isEmpty())
            continue;
        QFile file(files[i]);
        names[i] = LibraryPath(files[i]);
        if (!file.open(QIODevice::ReadOnly) || names[i].isEmpty())
            return (i == 2 ? kKeyFileText : kCertificateFileText).arg(files[i]);
    }
    // Without a callback OpenSSL asks for an encrypted key's passphrase on
    // the terminal, which a service does not have.
    const int rc = mosquitto_tls_set(mosq_, OrNull(names[0]), nullptr, OrNull(names[1]), OrNull(names[2]),
                                     &MqttClient::onKeyPassphrase);
    return rc == MOSQ_ERR_SUCCESS ? QString() : ConnectErrorText(rc, false);
}

MqttClient::~MqttClient()
{
    // The notifiers are switched off before mosquitto_destroy() closes the socket they watch.
    unwatchSocket();
    mosquitto_destroy(mosq_);
}

// The will travels in the CONNECT packet, so one set on a running connection has no effect until
// the next attempt.
void MqttClient::setWill(const QString &topic, const QByteArray &payload)
{
    mosquitto_will_set_v5(mosq_, Local(topic).constData(), int(payload.size()), payload.constData(), 1, true,
                          nullptr);
}

// Works once per object: after stop(), connectNow() returns at once, so a stopped client can't be
// started again.
void MqttClient::start()
{
    if (started_)
        return;
    started_ = true;
    connectNow();
}

void MqttClient::connectNow()
{
    if (stopped_)
        return;
    if (!setupError_.isEmpty()) {
        lost(setupError_);
        return;
    }
    // The library connects with a blocking connect(): to a host that does
    // not answer, that holds the thread for the system's TCP time-out (two
    // minutes on Linux), and with it every other connection, timer and stop
    // request of the process, and a publisher's --wait. A connection of Qt's
    // on the event loop asks first whether the broker answers, within a
    // limit of our own; only then does the library connect, at once. The
    // broker sees that first connection close before it says anything.
    endProbe();
    probe_ = new QTcpSocket(this);
    connect(probe_, &QTcpSocket::connected, this, [this] {
        endProbe();
        connectLibrary();
    });
    connect(probe_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const QString words = ProbeErrorText(error, probe_->errorString());
        endProbe();
        lost(words);
    });
    probeLimit_.start();
    probe_->connectToHost(broker_.host, broker_.port);
}

void MqttClient::endProbe()
{
    probeLimit_.stop();
    if (!probe_)
        return;
    // It may be the sender of the signal being handled.
    QTcpSocket *const probe = std::exchange(probe_, nullptr);
    probe->disconnect(this);
    probe->abort();
    probe->deleteLater();
}

void MqttClient::connectLibrary()
{
    mosquitto_property *properties = nullptr;
    if (persistent_)
        mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL, kSessionExpirySeconds);
    if (maximumPacketSize_ > 0)
        mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, maximumPacketSize_);
    // The key is loaded and checked against the certificate in here; only
    // the library's log says which of the two failed.
    keyMismatch_ = false;
    if (!broker_.keyFile.isEmpty())
        mosquitto_log_callback_set(mosq_, &MqttClient::onLog);
    // Each attempt is a whole CONNECT with its properties: the library's own
    // reconnect would send it without the session expiry.
    const int rc = mosquitto_connect_bind_v5(mosq_, Local(broker_.host).constData(), broker_.port,
                                             kKeepAliveSeconds, nullptr, properties);
    mosquitto_log_callback_set(mosq_, nullptr);
    mosquitto_property_free_all(&properties);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The key is loaded here, after the CA and the certificate: asked
        // for its passphrase and failing, and not for a key of another
        // certificate, it is the passphrase.
        const bool asked = std::exchange(passphraseAsked_, false);
        if (rc == MOSQ_ERR_TLS && keyMismatch_)
            lost(kKeyNotOfCertificateText.arg(broker_.keyFile, broker_.certFile));
        else if (rc == MOSQ_ERR_TLS && asked)
            lost((broker_.keyPassphrase.isEmpty() ? kKeyPassphraseNeededText : kKeyPassphraseWrongText)
                     .arg(broker_.keyFile));
        else
            lost(ConnectErrorText(rc, false));
        return;
    }
    passphraseAsked_ = false;
    watchSocket();
}

void MqttClient::watchSocket()
{
    // Each attempt gets a new socket, so notifiers on the previous descriptor must go first.
    unwatchSocket();
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0) {
        lost(ConnectErrorText(MOSQ_ERR_NO_CONN, false));
        return;
    }
    readNotifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { afterLoop(mosquitto_loop_read(mosq_, 16)); });
    writeNotifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
    connect(writeNotifier_, &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_write(mosq_, 16)); });
    updateWrite();
    misc_.start();
}

void MqttClient::unwatchSocket()
{
    misc_.stop();
    // They may be the sender of the signal being handled.
    for (QSocketNotifier **notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
}

// An idle socket is almost constantly writable, so a write notifier left on would spin the event
// loop. It is on only while the library has bytes to send, which means each call that may queue
// some must be followed by this one.
void MqttClient::updateWrite()
{
    if (writeNotifier_)
        writeNotifier_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttClient::afterLoop(int rc)
{
    if (!readNotifier_)
        return;
    if (goodbyeSent_) {
        // The library closes the socket once the goodbye is out: no loss.
        if (rc != MOSQ_ERR_SUCCESS)
            unwatchSocket();
        else if (mosquitto_socket(mosq_) >= 0)
            updateWrite();
        if (goodbyeCheck_)
            goodbyeCheck_();
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0) {
        // A refusal in the broker's answer says more than the closed socket.
        const QString error = !refusal_.isEmpty()
            ? refusal_
            : ConnectErrorText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc, false);
        refusal_.clear();
        lost(error);
        return;
    }
    updateWrite();
    if (goodbyeCheck_)
        goodbyeCheck_();
}

void MqttClient::lost(const QString &error)
{
    unwatchSocket();
    connected_ = false;
    lastError_ = error;
    unacknowledged_.clear();
    emit disconnected(error);
    if (goodbyeCheck_)
        goodbyeCheck_();
    if (!reconnect_ || stopped_)
        return;
    const int generation = ++generation_;
    scheduler_(ReconnectDelayMs(attempt_++), [this, generation] {
        if (generation == generation_)
            connectNow();
    });
}

void MqttClient::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    ++generation_;
    endProbe();
    // The library closes the socket as soon as the goodbye is written. With
    // the broker's acknowledgements still unread there, the close resets
    // the connection, and the broker may lose what it had not read yet (the
    // goodbye, the last messages) and publish the will after all: the last
    // status would be the one of connection time. So the goodbye waits
    // until the broker has answered everything published before it.
    waitForGoodbye([this] { return unacknowledged_.isEmpty() && !mosquitto_want_write(mosq_); });
    if (readNotifier_) {
        goodbyeSent_ = true;
        mosquitto_disconnect_v5(mosq_, 0, nullptr);
        // What the socket did not take at once goes out as it can.
        if (mosquitto_socket(mosq_) >= 0)
            updateWrite();
        waitForGoodbye([this] { return mosquitto_socket(mosq_) < 0; });
    }
    unwatchSocket();
    connected_ = false;
}

void MqttClient::waitForGoodbye(std::function<bool()> done)
{
    if (!readNotifier_ || done())
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    goodbyeCheck_ = [this, &loop, &done] {
        if (!readNotifier_ || done())
            loop.quit();
    };
    limit.start(kGoodbyeLimitMs);
    loop.exec();
    goodbyeCheck_ = nullptr;
}

int MqttClient::publish(const QString &topic, const QByteArray &payload, bool retain,
                        std::optional<quint32> expirySeconds)
{
    if (!connected_ && !stopped_) {
        outbox_.append({topic, payload, retain, expirySeconds});
        return 0;
    }
    mosquitto_property *properties = nullptr;
    if (expirySeconds)
        mosquitto_property_add_int32(&properties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, *expirySeconds);
    int mid = -1;
    const int rc = mosquitto_publish_v5(mosq_, &mid, Local(topic).constData(), int(payload.size()),
                                        payload.constData(), 1, retain, properties);
    mosquitto_property_free_all(&properties);
    if (rc == MOSQ_ERR_SUCCESS)
        unacknowledged_.insert(mid);
    updateWrite();
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

int MqttClient::subscribe(const QString &filter, int qos, bool liveOnly)
{
    int mid = -1;
    const int options = liveOnly ? MQTT_SUB_OPT_SEND_RETAIN_NEVER | MQTT_SUB_OPT_RETAIN_AS_PUBLISHED : 0;
    const int rc = mosquitto_subscribe_v5(mosq_, &mid, Local(filter).constData(), qos, options, nullptr);
    updateWrite();
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

int MqttClient::onKeyPassphrase(char *buf, int size, int, void *mosq)
{
    auto *client = static_cast<MqttClient *>(mosquitto_userdata(static_cast<mosquitto *>(mosq)));
    client->passphraseAsked_ = true;
    QByteArray passphrase = client->broker_.keyPassphrase.toUtf8();
    const int length = passphrase.size() <= size ? int(passphrase.size()) : 0;
    std::memcpy(buf, passphrase.constData(), size_t(length));
    passphrase.fill(' ');
    return length;
}

void MqttClient::onLog(mosquitto *, void *self, int level, const char *text)
{
    // A key of another certificate: OpenSSL's reason as the library passes
    // it on (the key is checked as it is loaded), or the library's own words
    // when the later check finds it.
    if ((level & MOSQ_LOG_ERR)
        && (std::strstr(text, "key values mismatch") || std::strstr(text, "certificate/key are inconsistent")))
        static_cast<MqttClient *>(self)->keyMismatch_ = true;
}

// The callbacks run inside libmosquitto; what they report is handled after
// it returns, in order, so a receiver may run a whole command meanwhile.

void MqttClient::onConnect(mosquitto *, void *self, int rc, int, const mosquitto_property *)
{
    auto *client = static_cast<MqttClient *>(self);
    if (rc != 0) {
        client->refusal_ = ConnectErrorText(rc, true);
        return;
    }
    client->connected_ = true;
    client->attempt_ = 0;
    client->lastError_.clear();
    QMetaObject::invokeMethod(
        client,
        [client] {
            const QList<Waiting> waiting = std::exchange(client->outbox_, {});
            for (const Waiting &message : waiting)
                client->publish(message.topic, message.payload, message.retain, message.expirySeconds);
            emit client->connected();
        },
        Qt::QueuedConnection);
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message, const mosquitto_property *)
{
    auto *client = static_cast<MqttClient *>(self);
    const QString topic = QString::fromUtf8(message->topic);
    if (client->arrival_) {
        client->arrival_(topic,
                         QByteArray::fromRawData(static_cast<const char *>(message->payload), message->payloadlen),
                         message->retain);
        return;
    }
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(
        client, [client, topic, payload] { emit client->messageReceived(topic, payload); }, Qt::QueuedConnection);
}

void MqttClient::onPublish(mosquitto *, void *self, int mid, int reason, const mosquitto_property *)
{
    auto *client = static_cast<MqttClient *>(self);
    client->unacknowledged_.remove(mid);
    QMetaObject::invokeMethod(client, [client, mid, reason] { emit client->published(mid, reason); },
                              Qt::QueuedConnection);
}

void MqttClient::onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted,
                             const mosquitto_property *)
{
    auto *client = static_cast<MqttClient *>(self);
    // The granted array belongs to the library and is gone by the time the posted call runs, so
    // its values are copied.
    QList<int> qos;
    for (int i = 0; i < count; ++i)
        qos.append(granted[i]);
    QMetaObject::invokeMethod(client, [client, mid, qos] { emit client->subscribed(mid, qos); },
                              Qt::QueuedConnection);
}

} // namespace mqtt
