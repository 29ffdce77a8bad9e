// The pieces of the site agent and the publisher that need no broker: the
// broker URL, the back-off, the line options a command may not choose, a
// command run on a dry-run line, the file of ran ids, the publisher's lines,
// the words for a connection that fails before any broker answers.

#include "ctl/arguments.h"
#include "mqtt/broker_options.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/publisher.h"
#include "mqtt/ran_commands.h"
#include "mqtt/remote_command.h"
#include "mqtt/topics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

class RemoteCommandTest : public QObject {
    Q_OBJECT
private slots:
    void brokerUrl_data();
    void brokerUrl();
    void passwordFromFileOrEnvironment();
    void reconnectBackOff();
    void refusedOption_data();
    void refusedOption();
    void siteNames_data();
    void siteNames();
    void commandOnADryRunLine();
    void filesTravelInThePayload();
    void carriedFilesWithinTheirCaps_data();
    void carriedFilesWithinTheirCaps();
    void ranCommandsKeepTheNewest();
    void ranCommandsBoundedInBytes();
    void ranCommandsSurviveADamagedLine();
    void publisherLines_data();
    void publisherLines();
    void systemErrorWords_data();
    void systemErrorWords();
    void connectionRefusedOnLoopback();
    void probeErrorWords_data();
    void probeErrorWords();
    void hostThatDoesNotAnswer();
    void tlsFileUnreadable_data();
    void tlsFileUnreadable();
};

void RemoteCommandTest::brokerUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << "mqtt://127.0.0.1:1883" << true << "127.0.0.1" << 1883 << false;
    QTest::newRow("plain, default port") << "mqtt://mq.example.net" << true << "mq.example.net" << 1883 << false;
    QTest::newRow("tls, default port") << "mqtts://mq.example.net" << true << "mq.example.net" << 8883 << true;
    QTest::newRow("tls with port") << "mqtts://mq.example.net:9883/" << true << "mq.example.net" << 9883 << true;
    QTest::newRow("another scheme") << "tcp://mq.example.net:1883" << false << "" << 0 << false;
    QTest::newRow("no scheme") << "mq.example.net:1883" << false << "" << 0 << false;
    QTest::newRow("password in the URL") << "mqtt://desk:secret@mq.example.net" << false << "" << 0 << false;
    QTest::newRow("a path") << "mqtt://mq.example.net/captions" << false << "" << 0 << false;
    QTest::newRow("port out of range") << "mqtt://mq.example.net:70000" << false << "" << 0 << false;
}

void RemoteCommandTest::brokerUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    const auto parsed = mqtt::ParseBrokerUrl(url);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QTEST(parsed->host, "host");
    QTEST(parsed->port, "port");
    QTEST(parsed->tls, "tls");
}

void RemoteCommandTest::passwordFromFileOrEnvironment()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("pass"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("s3cret 密码\r\nsecond line\r\n");
    file.close();
    qputenv(mqtt::kPasswordVariable, "from-environment");
    QString error;
    QCOMPARE(mqtt::ReadPassword(file.fileName(), &error), QStringLiteral("s3cret 密码"));
    QCOMPARE(mqtt::ReadPassword(QString(), &error), QStringLiteral("from-environment"));
    QCOMPARE(error, QString());
    QCOMPARE(mqtt::ReadPassword(dir.filePath("missing"), &error), QString());
    QCOMPARE(error, mqtt::kPasswordFileText.arg(dir.filePath("missing")));
    qunsetenv(mqtt::kPasswordVariable);
}

void RemoteCommandTest::reconnectBackOff()
{
    QList<int> delays;
    for (int attempt = 0; attempt < 8; ++attempt)
        delays.append(mqtt::ReconnectDelayMs(attempt));
    QCOMPARE(delays, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
}

void RemoteCommandTest::refusedOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refused");
    QTest::newRow("none") << QStringList{"--to", "5", "send", "scroll", "欢迎"} << QString();
    QTest::newRow("port") << QStringList{"--port", "COM2", "captions", "off"} << "--port";
    QTest::newRow("rate with =") << QStringList{"captions", "off", "--baud=9600"} << "--baud";
    QTest::newRow("folder") << QStringList{"--home", "/srv", "scan"} << "--home";
    QTest::newRow("dry run") << QStringList{"restart", "--dry-run"} << "--dry-run";
    // After "--" the words are text, whatever they look like.
    QTest::newRow("text after --") << QStringList{"send", "scroll", "--", "--port"} << QString();
    QTest::newRow("a word that only starts alike") << QStringList{"--portal", "x"} << QString();
}

void RemoteCommandTest::refusedOption()
{
    QFETCH(QStringList, args);
    QTEST(mqtt::RefusedOption(args), "refused");
}

void RemoteCommandTest::siteNames_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters and digits") << "branch12" << true;
    QTest::newRow("dash and underscore") << "north-hall_2" << true;
    QTest::newRow("64 long") << QString(64, QLatin1Char('s')) << true;
    QTest::newRow("65 long") << QString(65, QLatin1Char('s')) << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("a topic level more") << "a/b" << false;
    QTest::newRow("wildcard") << "+" << false;
    QTest::newRow("not ASCII") << "北楼" << false;
}

void RemoteCommandTest::siteNames()
{
    QFETCH(QString, site);
    QTEST(mqtt::IsSiteName(site), "valid");
}

void RemoteCommandTest::commandOnADryRunLine()
{
    QTemporaryDir home;
    mqtt::LineChoice line;
    line.home = home.path();
    line.dryRun = true;
    const mqtt::CommandOutcome sent = mqtt::RunCommandWords({"--to", "5", "send", "scroll", "欢迎"}, line);
    QCOMPARE(sent.command, QStringLiteral("send"));
    QCOMPARE(sent.status, 0);
    QCOMPARE(sent.lines,
             (QStringList{"5A 5B 05 22 00 00 00 00 04 BB B6 D3 AD  # scroll caption: scroll caption refresh, large font: 欢迎"}));
    QCOMPARE(sent.messages, QStringList());
    QCOMPARE(mqtt::ResultJson("north", "c7", sent),
             (QJsonObject{{"id", "c7"}, {"site", "north"}, {"command", "send"}, {"status", 0}, {"ok", true},
                          {"messages", QJsonArray()}, {"lines", QJsonArray::fromStringList(sent.lines)}}));

    // The command's own checks, as on a command line.
    const mqtt::CommandOutcome bad = mqtt::RunCommandWords({"--to", "300", "restart"}, line);
    QCOMPARE(bad.status, int(ctl::ExitUsage));
    QCOMPARE(bad.messages, QStringList{QStringLiteral("地址必须为 0～255 之间的整数：300")});
    QCOMPARE(bad.command, QString());
}

namespace {

QByteArray ResultFor(int n, int padding = 0)
{
    return QJsonDocument(QJsonObject{{"id", QStringLiteral("id%1").arg(n)}, {"status", 0},
                                     {"lines", QJsonArray{QString(padding, QLatin1Char('x'))}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

void RemoteCommandTest::filesTravelInThePayload()
{
    // Under the word that names it: the whole file's size and its bytes.
    const ctl::CommandFiles files{{"logo.png", {QByteArray("\x89PNG\r\n", 6), 6}},
                                  {"HZK16", {QByteArray(4, 'a'), 267616}}};
    const QByteArray payload = mqtt::CommandPayload("c9", {"picture", "logo.png"}, files);
    QCOMPARE(payload, QByteArray(R"({"args":["picture","logo.png"],"files":{"HZK16":{"base64":"YWFhYQ==","size":267616},)"
                                 R"("logo.png":{"base64":"iVBORw0K","size":6}},"id":"c9"})"));
    const mqtt::PayloadCheck check = mqtt::CheckCommandPayload(payload);
    QVERIFY(check.request);
    QCOMPARE(check.request->args, (QStringList{"picture", "logo.png"}));
    QCOMPARE(check.request->files.keys(), (QStringList{"HZK16", "logo.png"}));
    QCOMPARE(check.request->files.value("logo.png").bytes, QByteArray("\x89PNG\r\n", 6));
    QCOMPARE(check.request->files.value("HZK16").size, qint64(267616));
    // None named: the payload is as before.
    QCOMPARE(mqtt::CommandPayload("c9", {"restart"}, {}), QByteArray(R"({"args":["restart"],"id":"c9"})"));
}

void RemoteCommandTest::carriedFilesWithinTheirCaps_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("text one byte past") << QStringList{"send", "scroll", "--file", "t.txt"} << QByteArray(8006, 'a')
                                        << qint64(8006) << ctl::kFileTooLargeText.arg(8005).arg("t.txt");
    QTest::newRow("picture one byte past") << QStringList{"picture", "t.txt"} << QByteArray(16777217, 'a')
                                           << qint64(16777217) << ctl::kFileTooLargeText.arg(16777216).arg("t.txt");
    QTest::newRow("a size that is not its bytes") << QStringList{"picture", "t.txt"} << QByteArray(10, 'a')
                                                  << qint64(11) << ctl::kFileTooLargeText.arg(16777216).arg("t.txt");
    QTest::newRow("font blocks past 51") << QStringList{"font-library", "t.txt"} << QByteArray(208897, 'a')
                                         << qint64(208897) << ctl::kFileTooLargeText.arg(208896).arg("t.txt");
    QTest::newRow("text read") << QStringList{"send", "static", "--file", "t.txt"} << QByteArray()
                               << qint64(0) << QStringLiteral("错误 输入信息不能为空");
}

void RemoteCommandTest::carriedFilesWithinTheirCaps()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    QTemporaryDir home;
    mqtt::LineChoice line;
    line.home = home.path();
    line.dryRun = true;
    const mqtt::CommandOutcome outcome = mqtt::RunCommandWords(args, line, {{"t.txt", {bytes, size}}});
    QCOMPARE(outcome.messages, QStringList{message});
    QCOMPARE(outcome.status, 3);
    QCOMPARE(outcome.lines, QStringList());
}

void RemoteCommandTest::ranCommandsKeepTheNewest()
{
    QTemporaryDir dir;
    {
        mqtt::RanCommands ran(dir.path(), "north");
        for (int n = 0; n < 300; ++n)
            QVERIFY(ran.remember(QStringLiteral("id%1").arg(n), ResultFor(n)));
        QCOMPARE(ran.size(), mqtt::RanCommands::kMaxEntries);
    }
    const mqtt::RanCommands again(dir.path(), "north");
    QCOMPARE(again.size(), 256);
    QCOMPARE(again.resultOf("id43"), std::nullopt);
    QCOMPARE(again.resultOf("id44"), std::optional<QByteArray>(ResultFor(44)));
    QCOMPARE(again.resultOf("id299"), std::optional<QByteArray>(ResultFor(299)));
    QFile file(QDir(dir.path()).filePath("mqtt-ran-north.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(ResultFor(44) + "\r\n" + ResultFor(45) + "\r\n"));
    QVERIFY(bytes.endsWith("\r\n" + ResultFor(299)));
    // Nothing left over from the atomic writes.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"mqtt-ran-north.txt"});
    // Another site has a file of its own.
    QCOMPARE(mqtt::RanCommands(dir.path(), "south").size(), 0);
}

void RemoteCommandTest::ranCommandsBoundedInBytes()
{
    QTemporaryDir dir;
    mqtt::RanCommands ran(dir.path(), "north");
    for (int n = 0; n < 4; ++n)
        QVERIFY(ran.remember(QStringLiteral("id%1").arg(n), ResultFor(n, 200 * 1024)));
    // Two of 200 KiB fit in 512 KiB, three do not.
    QCOMPARE(ran.size(), 2);
    QVERIFY(ran.resultOf("id3"));
    QVERIFY(ran.resultOf("id2"));
    QVERIFY(!ran.resultOf("id1"));
    // One larger than the bound is kept all the same: it is the newest.
    QVERIFY(ran.remember("huge", ResultFor(9, 600 * 1024)));
    QCOMPARE(ran.size(), 1);
}

void RemoteCommandTest::ranCommandsSurviveADamagedLine()
{
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("mqtt-ran-north.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ResultFor(1) + "\r\n{\"id\":\"id2\",\"sta\r\n" + ResultFor(3));
    file.close();
    const mqtt::RanCommands ran(dir.path(), "north");
    QCOMPARE(ran.size(), 2);
    QVERIFY(ran.resultOf("id1"));
    QVERIFY(!ran.resultOf("id2"));
    QVERIFY(ran.resultOf("id3"));
}

void RemoteCommandTest::publisherLines_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("line");
    QTest::newRow("no answer") << QJsonObject() << QStringLiteral("north - 没有应答");
    QTest::newRow("done") << QJsonObject{{"status", 0}, {"messages", QJsonArray{"操作完成"}}, {"lines", QJsonArray()}}
                          << QStringLiteral("north 0 操作完成");
    QTest::newRow("data lines, two messages")
        << QJsonObject{{"status", 5}, {"messages", QJsonArray{"甲", "乙"}}, {"lines", QJsonArray{"1 connected", "2 missing"}}}
        << QStringLiteral("north 5 甲；乙\n  1 connected\n  2 missing");
}

void RemoteCommandTest::publisherLines()
{
    QFETCH(QJsonObject, result);
    QTEST(mqtt::ResultLine("north", result), "line");
}

void RemoteCommandTest::systemErrorWords_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("words");
    const QString refused = QStringLiteral("连接被拒绝：代理没有运行，或端口不对");
    const QString timedOut = QStringLiteral("连接超时：代理所在的主机没有应答");
    QTest::newRow("refused") << int(ECONNREFUSED) << refused;
    QTest::newRow("timed out") << int(ETIMEDOUT) << timedOut;
    QTest::newRow("host unreachable") << int(EHOSTUNREACH) << QStringLiteral("无法到达代理所在的主机");
    QTest::newRow("network unreachable") << int(ENETUNREACH) << QStringLiteral("无法到达代理所在的网络");
    QTest::newRow("reset") << int(ECONNRESET) << QStringLiteral("连接被对方重置");
    // What libmosquitto leaves in errno on Windows: Winsock's codes.
    QTest::newRow("refused, Winsock") << 10061 << refused;
    QTest::newRow("timed out, Winsock") << 10060 << timedOut;
#ifndef Q_OS_WIN
    QTest::newRow("another") << int(EADDRNOTAVAIL) << QString::fromLocal8Bit(strerror(EADDRNOTAVAIL));
#endif
}

void RemoteCommandTest::systemErrorWords()
{
    QFETCH(int, error);
    errno = error;
    const QString words = mqtt::ConnectErrorText(MOSQ_ERR_ERRNO, false);
    QTEST(words, "words");
}

namespace {

// A loopback port nobody listens on.
quint16 ClosedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// The errors of one connection attempt, as the agent and the publisher make
// it; a refused TCP connection ends it at once.
QStringList AttemptErrors(const mqtt::BrokerOptions &broker)
{
    mqtt::MqttClient client(broker, QStringLiteral("attempt-test"), false);
    client.setReconnect(false);
    QStringList errors;
    QObject::connect(&client, &mqtt::MqttClient::disconnected, [&errors](const QString &error) { errors.append(error); });
    client.start();
    // The outcome comes on the event loop: start() waits for no host.
    if (!QTest::qWaitFor([&errors] { return !errors.isEmpty(); }, 10000))
        errors.append(QStringLiteral("no outcome within 10 s"));
    if (client.isConnected() || client.lastError() != errors.value(0))
        errors.append(QStringLiteral("connected, or another last error: ") + client.lastError());
    return errors;
}

mqtt::BrokerOptions Loopback(quint16 port, bool tls)
{
    mqtt::BrokerOptions broker;
    broker.host = QStringLiteral("127.0.0.1");
    broker.port = port;
    broker.tls = tls;
    return broker;
}

const QString kRefusedWords = QStringLiteral("连接被拒绝：代理没有运行，或端口不对");

} // namespace

void RemoteCommandTest::connectionRefusedOnLoopback()
{
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    QCOMPARE(AttemptErrors(Loopback(port, false)), QStringList{kRefusedWords});
}

void RemoteCommandTest::probeErrorWords_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("words");
    QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError)
                             << QStringLiteral("连接被拒绝：代理没有运行，或端口不对");
    QTest::newRow("no such host") << int(QAbstractSocket::HostNotFoundError) << QStringLiteral("找不到代理所在的主机");
    QTest::newRow("timed out") << int(QAbstractSocket::SocketTimeoutError)
                               << QStringLiteral("连接超时：代理所在的主机没有应答");
    QTest::newRow("unreachable") << int(QAbstractSocket::NetworkError) << QStringLiteral("无法到达代理所在的主机");
    QTest::newRow("closed") << int(QAbstractSocket::RemoteHostClosedError) << QStringLiteral("连接被对方重置");
    QTest::newRow("another: the system's words") << int(QAbstractSocket::SocketAccessError)
                                                 << QStringLiteral("the system's words");
}

void RemoteCommandTest::probeErrorWords()
{
    QFETCH(int, error);
    QTEST(mqtt::ProbeErrorText(QAbstractSocket::SocketError(error), QStringLiteral("the system's words")), "words");
}

// A host that never answers (a firewall that drops the packets): the attempt
// waits on the event loop, not in the system's connect for its two minutes,
// and ends after its own limit; a stop meanwhile ends it without a word.
void RemoteCommandTest::hostThatDoesNotAnswer()
{
#ifndef Q_OS_LINUX
    QSKIP("a listener whose queue is full, so that the system drops the next connection: Linux only");
#else
    // Room for one waiting connection, taken: the system drops the next
    // one's handshake, and its connect() would wait.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    QCOMPARE(::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const quint16 port = ntohs(address.sin_port);

    mqtt::MqttClient client(Loopback(port, false), QStringLiteral("silent-host-test"), false);
    client.setReconnect(false);
    client.setAttemptLimit(300);
    QSignalSpy lost(&client, &mqtt::MqttClient::disconnected);
    int beats = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
    beat.start(10);
    client.start();
    QVERIFY(lost.isEmpty());
    QVERIFY(lost.wait(10000));
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().first().toString(), QStringLiteral("连接超时：代理所在的主机没有应答"));
    QCOMPARE(client.lastError(), QStringLiteral("连接超时：代理所在的主机没有应答"));
    QVERIFY(!client.isConnected());
    QVERIFY2(beats > 0, "the event loop did not run during the attempt");

    mqtt::MqttClient stopped(Loopback(port, false), QStringLiteral("silent-host-stop-test"), false);
    stopped.setAttemptLimit(300);
    QSignalSpy stoppedLost(&stopped, &mqtt::MqttClient::disconnected);
    stopped.start();
    stopped.stop();
    QVERIFY(!stoppedLost.wait(600));
    QVERIFY(stopped.lastError().isEmpty());

    ::close(filler);
    ::close(listener);
#endif
}

void RemoteCommandTest::tlsFileUnreadable_data()
{
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::newRow("CA missing") << "missing.crt" << "" << "" << mqtt::kCertificateFileText.arg("%1/missing.crt");
    QTest::newRow("client certificate missing") << "ca.crt" << "missing.crt" << "client.key"
                                                << mqtt::kCertificateFileText.arg("%1/missing.crt");
    QTest::newRow("key missing") << "ca.crt" << "client.crt" << "missing.key" << mqtt::kKeyFileText.arg("%1/missing.key");
    QTest::newRow("CA is a folder") << "证书" << "" << "" << mqtt::kCertificateFileText.arg("%1/证书");
    // The files are there: the attempt gets as far as the TCP connection.
    QTest::newRow("all there") << "ca.crt" << "client.crt" << "client.key" << kRefusedWords;
    QTest::newRow("CA in a Chinese folder") << "证书/根证书.crt" << "" << "" << kRefusedWords;
}

// The library would take an unreadable file as "invalid" and then speak
// plain TCP to the TLS port; the file is named before any attempt.
void RemoteCommandTest::tlsFileUnreadable()
{
    QFETCH(QString, ca);
    QFETCH(QString, cert);
    QFETCH(QString, key);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("证书")));
    for (const char *name : {"ca.crt", "client.crt", "client.key", "证书/根证书.crt"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
    }
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    mqtt::BrokerOptions broker = Loopback(port, true);
    const auto inDir = [&dir](const QString &name) { return name.isEmpty() ? name : dir.filePath(name); };
    broker.caFile = inDir(ca);
    broker.certFile = inDir(cert);
    broker.keyFile = inDir(key);
    QCOMPARE(AttemptErrors(broker), QStringList{error.contains(QLatin1String("%1")) ? error.arg(dir.path()) : error});
}

QTEST_GUILESS_MAIN(RemoteCommandTest)
#include "test_remote_command.moc"
