// What the agent and the desk take from no one on trust: ids that must be
// topic levels, a ran-ids file with damaged lines, secrets (in a URL, an
// encrypted key, a password over plain TCP) and the texts a site sends to
// the desk's terminal.

#include "mqtt/broker_options.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/ran_commands.h"
#include "mqtt/remote_command.h"
#include "mqtt/site_agent.h"
#include "mqtt/topics.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace testing;

namespace {

// captionctl as a service starts it: standard input closed and, on Unix, no
// terminal at all, so nothing can ask on one. The event loop runs meanwhile
// (a site of the test's own may have to answer).
CtlRun CtlAlone(const QStringList &args, const QString &password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAPTIONCTL_MQTT_PASSWORD"), password);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([] { ::setsid(); });
#endif
    process.start(CtlProgram(), args);
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A site's own connection, as a site that does not run our agent has it.
class OwnConnection {
public:
    OwnConnection(const BrokerRig &broker, const QString &user)
    {
        // Anonymous: the plain listener of a broker without accounts.
        const mqtt::BrokerOptions options = user.isEmpty() ? *mqtt::ParseBrokerUrl(broker.url()) : Login(broker, user);
        client = std::make_unique<mqtt::MqttClient>(options, QStringLiteral("test-own-") + user, false);
        client->setReconnect(false);
        QObject::connect(client.get(), &mqtt::MqttClient::published, client.get(),
                         [this](int mid, int reason) { reasons.insert(mid, reason); });
        client->start();
    }
    bool up() { return QTest::qWaitFor([this] { return client->isConnected(); }, 20000); }
    // Published and accepted by the broker (0x10: accepted, nobody listens).
    bool publish(const QString &topic, const QByteArray &payload, bool retain)
    {
        const int mid = client->publish(topic, payload, retain);
        return mid > 0 && QTest::qWaitFor([this, mid] { return reasons.contains(mid); }, 20000)
            && reasons.value(mid) < 0x80;
    }

    std::unique_ptr<mqtt::MqttClient> client;
    QMap<int, int> reasons;
};

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Nothing left that could move the terminal: controls, C1, bidi.
bool Harmless(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\n') || (u >= 0x7f && u <= 0x9f) || (u >= 0x202a && u <= 0x202e)
            || (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    return true;
}

} // namespace

class AgentGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void idsAsTopicLevels_data();
    void idsAsTopicLevels();
    void ranFileDamagedLines_data();
    void ranFileDamagedLines();
    void ranFileReadWithinItsBounds();
    void ranFileWithAHugeLineAtTheAgent();
    void credentialsInTheBrokerUrl_data();
    void credentialsInTheBrokerUrl();
    void encryptedKey_data();
    void encryptedKey();
    void plainPasswordWarning_data();
    void plainPasswordWarning();
    void plainPasswordWarningOnceForTheAgent();
    void deskShowsSiteTextsHarmless();
    void sitesIgnoresATopicThatNamesNoSite();
};

void AgentGuardsTest::idsAsTopicLevels_data()
{
    // The id as it stands in the payload's JSON, and the topic level its
    // result comes on when it is usable (empty: refused, on "-").
    QTest::addColumn<QByteArray>("idJson");
    QTest::addColumn<QString>("id");
    QTest::newRow("noncharacter U+FDD0") << QByteArray(R"("\ufdd0")") << QString();
    QTest::newRow("noncharacter U+FDEF, raw") << QByteArray("\"x\xef\xb7\xaf\"") << QString();
    QTest::newRow("noncharacter U+FFFF") << QByteArray(R"("\uffff")") << QString();
    QTest::newRow("noncharacter U+FFFE, raw") << QByteArray("\"\xef\xbf\xbe\"") << QString();
    QTest::newRow("noncharacter U+1FFFF") << QByteArray(R"("a\ud83f\udfff")") << QString();
    QTest::newRow("noncharacter U+10FFFE") << QByteArray(R"("\udbff\udffe")") << QString();
    QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800")") << QString();
    QTest::newRow("lone low surrogate") << QByteArray(R"("x\udc00y")") << QString();
    QTest::newRow("the level of no id") << QByteArray(R"("-")") << QString();
    QTest::newRow("C0 control") << QByteArray(R"("a\u0001")") << QString();
    QTest::newRow("DEL") << QByteArray(R"("a\u007f")") << QString();
    QTest::newRow("C1 control U+0085") << QByteArray(R"("a\u0085")") << QString();
    QTest::newRow("wildcard #") << QByteArray(R"("a#")") << QString();
    QTest::newRow("wildcard +") << QByteArray(R"("+")") << QString();
    QTest::newRow("129 characters") << QByteArray("\"" + QByteArray(129, 'i') + "\"") << QString();
    QTest::newRow("Chinese") << QByteArray(R"("今日通知-1")") << QStringLiteral("今日通知-1");
    QTest::newRow("emoji") << QByteArray(R"("🎬字幕")") << QStringLiteral("🎬字幕");
    QString emoji;
    for (int i = 0; i < 128; ++i)
        emoji += QStringLiteral("🎬");
    QTest::newRow("128 emoji are 128 characters") << ("\"" + emoji.toUtf8() + "\"") << emoji;
    QTest::newRow("a dash among others") << QByteArray(R"("-1-")") << QStringLiteral("-1-");
}

void AgentGuardsTest::idsAsTopicLevels()
{
    QFETCH(QByteArray, idJson);
    QFETCH(QString, id);
    Sites site;
    QVERIFY(site.up());
    const QString topic = "captionpub/v1/sites/a/result/" + (id.isEmpty() ? QStringLiteral("-") : id);
    site.watcher().publish("captionpub/v1/sites/a/cmd", R"({"id":)" + idJson + R"(,"args":["captions","off"]})");
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 1, 20000);
    if (id.isEmpty())
        QCOMPARE(Json(site.watcher().on(topic).first()), Result({}, "a", {}, 2, {mqtt::kBadIdText}, {}));
    else
        QCOMPARE(Json(site.watcher().on(topic).first()), Result(id, "a", "captions", 0, {QStringLiteral("操作完成")}, {}));
    site.agent().stop();
    const QList<QJsonObject> frames = SimLinesOfType(site.sim().finish(), "frame");
    if (id.isEmpty())
        QCOMPARE(frames, QList<QJsonObject>());
    else
        QVERIFY(SameFrames(frames, DryRunFrames({"captions", "off"})));
}

namespace {

QByteArray Ran(const QString &id)
{
    return Compact(Result(id, "a", "captions", 0, {QStringLiteral("操作完成")}, {}));
}

} // namespace

void AgentGuardsTest::ranFileDamagedLines_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("lostId");   // an id only the damaged line names
    const QByteArray padding(mqtt::RanCommands::kMaxLineBytes, 'x');
    QTest::newRow("over-long, not JSON") << QByteArray(padding + "yz") << QString();
    QTest::newRow("over-long, with an id")
        << Compact(QJsonObject{{"id", "long"}, {"lines", QJsonArray{QString::fromLatin1(padding)}}}) << "long";
    QTest::newRow("over-long, three times the bound")
        << QByteArray(3 * mqtt::RanCommands::kMaxLineBytes, '{') << QString();
    QTest::newRow("not JSON") << QByteArray(R"({"id":"cut","sta)") << "cut";
    QTest::newRow("no id") << QByteArray(R"({"status":0,"messages":[]})") << QString();
    QTest::newRow("id not text") << QByteArray(R"({"id":7,"status":0})") << "7";
    QTest::newRow("empty") << QByteArray() << QString();
}

void AgentGuardsTest::ranFileDamagedLines()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, lostId);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("mqtt-ran-a.txt"), Ran("r1") + "\r\n" + damaged + "\r\n" + Ran("r2") + "\r\n"
                                                         + damaged + "\r\n" + Ran("r3")));
    const mqtt::RanCommands ran(dir.path(), "a");
    QCOMPARE(ran.size(), 3);
    QCOMPARE(ran.resultOf("r1"), std::optional<QByteArray>(Ran("r1")));
    QCOMPARE(ran.resultOf("r2"), std::optional<QByteArray>(Ran("r2")));
    QCOMPARE(ran.resultOf("r3"), std::optional<QByteArray>(Ran("r3")));
    if (!lostId.isEmpty())
        QCOMPARE(ran.resultOf(lostId), std::nullopt);
}

void AgentGuardsTest::ranFileReadWithinItsBounds()
{
    QTemporaryDir dir;
    // Written by another hand: more lines than are kept, and lines that
    // together are larger than the file's bound.
    QByteArray many;
    for (int n = 0; n < 300; ++n)
        many += Ran(QStringLiteral("n%1").arg(n)) + "\r\n";
    QVERIFY(WriteFile(dir.filePath("mqtt-ran-a.txt"), many));
    const mqtt::RanCommands newest(dir.path(), "a");
    QCOMPARE(newest.size(), mqtt::RanCommands::kMaxEntries);
    QCOMPARE(newest.resultOf("n43"), std::nullopt);
    QCOMPARE(newest.resultOf("n44"), std::optional<QByteArray>(Ran("n44")));
    QCOMPARE(newest.resultOf("n299"), std::optional<QByteArray>(Ran("n299")));

    const auto large = [](int n) {
        return Compact(QJsonObject{{"id", QStringLiteral("L%1").arg(n)}, {"lines", QJsonArray{QString(200 * 1024, 'x')}}});
    };
    QVERIFY(WriteFile(dir.filePath("mqtt-ran-b.txt"), large(1) + "\r\n" + large(2) + "\r\n" + large(3)));
    const mqtt::RanCommands bounded(dir.path(), "b");
    // Two of 200 KiB fit in 512 KiB, three do not: the newest stay.
    QCOMPARE(bounded.size(), 2);
    QCOMPARE(bounded.resultOf("L1"), std::nullopt);
    QCOMPARE(bounded.resultOf("L2"), std::optional<QByteArray>(large(2)));
    QCOMPARE(bounded.resultOf("L3"), std::optional<QByteArray>(large(3)));
}

void AgentGuardsTest::ranFileWithAHugeLineAtTheAgent()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    // Far larger than any text file the program reads whole.
    QVERIFY(WriteFile(QDir(home.path()).filePath("savefiles/mqtt-ran-a.txt"),
                      Ran("r1") + "\r\n" + QByteArray(3 * 1024 * 1024, 'x') + "\r\n" + Ran("r2")));
    Watcher watcher(broker);
    QVERIFY(QTest::qWaitFor([&watcher] { return watcher.ready(); }, 20000));
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);
    for (const QString id : {QStringLiteral("r1"), QStringLiteral("r2")}) {
        watcher.publish("captionpub/v1/sites/a/cmd", R"({"id":")" + id.toUtf8() + R"(","args":["captions","off"]})");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/" + id).size(), 1, 20000);
        QCOMPARE(watcher.on("captionpub/v1/sites/a/result/" + id).first(), Ran(id));
    }
    agent.stop();
    QVERIFY2(agent.log().contains(mqtt::kAgentRepeatedText.arg("r1") + "\n"), qPrintable(agent.log()));
    QVERIFY2(agent.log().contains(mqtt::kAgentRepeatedText.arg("r2") + "\n"), qPrintable(agent.log()));
    // Answered from the file: the line heard nothing.
    QCOMPARE(SimLinesOfType(sim.finish(), "frame"), QList<QJsonObject>());
}

void AgentGuardsTest::credentialsInTheBrokerUrl_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("sites, user and password")
        << QStringList{"sites", "--broker", "mqtt://desk:s3cret-pw@127.0.0.1:1"};
    QTest::newRow("agent, TLS") << QStringList{"agent", "--broker", "mqtts://desk:s3cret-pw@mq.example.net",
                                               "--cafile", "ca.crt", "--site", "a"};
    QTest::newRow("publish, password only")
        << QStringList{"publish", "--broker", "mqtt://:s3cret-pw@mq.example.net", "--all", "restart"};
    QTest::newRow("no host after it") << QStringList{"sites", "--broker", "mqtt://desk:s3cret-pw@"};
    QTest::newRow("another scheme") << QStringList{"sites", "--broker", "http://desk:s3cret-pw@mq.example.net:1"};
    QTest::newRow("a path as well") << QStringList{"sites", "--broker", "mqtt://desk:s3cret-pw@mq.example.net/x y"};
}

void AgentGuardsTest::credentialsInTheBrokerUrl()
{
    QFETCH(QStringList, args);
    const CtlRun run = CtlAlone(args, QString());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, mqtt::kBrokerCredentialsText + "\n");
    QCOMPARE(run.out, QString());
    QVERIFY(!run.err.contains("s3cret") && !run.err.contains("desk"));
}

void AgentGuardsTest::encryptedKey_data()
{
    // The key's passphrase file ("right", "wrong", a missing one or none)
    // and what the desk says.
    QTest::addColumn<QString>("passphraseFile");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");   // %1: the key, %2: the folder, %3: the broker's port
    // client.key is the certificate's; other.key (the same passphrase) and
    // plain.key (none) belong to another one.
    QTest::addColumn<QString>("keyFile");
    QTest::newRow("passphrase from its file") << "right" << true << 0 << QString() << "client.key";
    QTest::newRow("no passphrase") << "" << true << 2 << mqtt::kKeyPassphraseNeededText + "\n" << "client.key";
    QTest::newRow("wrong passphrase")
        << "wrong" << true << 4
        << mqtt::kConnectFailedText.arg("127.0.0.1", "%3", mqtt::kKeyPassphraseWrongText) + "\n" << "client.key";
    QTest::newRow("passphrase file missing") << "missing" << true << 2
                                             << mqtt::kKeyPassphraseFileText.arg("%2/missing") + "\n" << "client.key";
    QTest::newRow("passphrase without a key") << "right" << false << 2 << mqtt::kKeyPassphraseWithoutKeyText + "\n"
                                              << "client.key";
    const QString notItsKey =
        mqtt::kConnectFailedText.arg("127.0.0.1", "%3", mqtt::kKeyNotOfCertificateText.arg("%1", "%2/client.crt")) + "\n";
    QTest::newRow("right passphrase, a key of another certificate") << "right" << true << 4 << notItsKey << "other.key";
    QTest::newRow("unencrypted key of another certificate") << "" << true << 4 << notItsKey << "plain.key";
}

void AgentGuardsTest::encryptedKey()
{
    QFETCH(QString, passphraseFile);
    QFETCH(bool, withKey);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, keyFile);
    BrokerRig broker;
    QVERIFY(broker.ok());
    QTemporaryDir dir;
    const QString phrase = QStringLiteral("k3y-phrase-7");
    QVERIFY(WriteFile(dir.filePath("right"), phrase.toUtf8() + "\n"));
    QVERIFY(WriteFile(dir.filePath("wrong"), "not-the-phrase\n"));
    const QString openssl = QStringLiteral("openssl");
    QVERIFY(RunTool(openssl, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-aes-256-cbc",
                              "-pass", "pass:" + phrase, "-out", "client.key"}, dir.path()));
    QVERIFY(RunTool(openssl, {"req", "-new", "-key", "client.key", "-passin", "pass:" + phrase, "-out", "client.csr",
                              "-subj", "/CN=desk"}, dir.path()));
    QVERIFY(RunTool(openssl, {"x509", "-req", "-in", "client.csr", "-CA", broker.caFile(), "-CAkey",
                              broker.path("certs/ca.key"), "-CAcreateserial", "-out", "client.crt", "-days", "2"}, dir.path()));
    QVERIFY(RunTool(openssl, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-aes-256-cbc",
                              "-pass", "pass:" + phrase, "-out", "other.key"}, dir.path()));
    QVERIFY(RunTool(openssl, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", "plain.key"},
                    dir.path()));
    for (const QString name : {QStringLiteral("client.key"), QStringLiteral("other.key")}) {
        QFile key(dir.filePath(name));
        QVERIFY(key.open(QIODevice::ReadOnly));
        QVERIFY(key.readAll().startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    }
    QFile plain(dir.filePath("plain.key"));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QVERIFY(plain.readAll().startsWith("-----BEGIN PRIVATE KEY-----"));

    QStringList args{"sites", "--broker", broker.url(), "--cafile", broker.caFile(), "--user", "desk"};
    if (withKey)
        args << "--cert" << dir.filePath("client.crt") << "--key" << dir.filePath(keyFile);
    if (!passphraseFile.isEmpty())
        args << "--key-passphrase-file" << dir.filePath(passphraseFile);
    const CtlRun run = CtlAlone(args, BrokerRig::password(kDesk));
    const QString tlsPort = QString::number(broker.port());
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, QString(err).replace("%1", dir.filePath(keyFile)).replace("%2", dir.path()).replace("%3", tlsPort));
    QCOMPARE(run.out, QString());
    QVERIFY(!run.err.contains(phrase) && !run.err.contains(BrokerRig::password(kDesk)));
}

void AgentGuardsTest::plainPasswordWarning_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("err");   // %1: a loopback port nobody listens on
    // A name that never resolves (RFC 6761): the attempt ends at once.
    const QString elsewhere = QStringLiteral("mqtt://mq.invalid");
    const QString notFound = mqtt::kConnectFailedText.arg("mq.invalid").arg(1883).arg(QStringLiteral("找不到代理所在的主机")) + "\n";
    const QString refused = QStringLiteral("连接被拒绝：代理没有运行，或端口不对");
    const QString warning = mqtt::kPlainPasswordText.arg("mq.invalid") + "\n";
    QTest::newRow("sites, plain to another host") << QStringList{"sites", "--broker", elsewhere, "--user", "desk"}
                                                  << "pl41n-pw" << warning + notFound;
    QTest::newRow("publish, plain to another host")
        << QStringList{"publish", "--broker", elsewhere, "--user", "desk", "--site", "a", "captions", "off"}
        << "pl41n-pw" << warning + notFound;
    QTest::newRow("no password") << QStringList{"sites", "--broker", elsewhere, "--user", "desk"} << "" << notFound;
    QTest::newRow("loopback address")
        << QStringList{"sites", "--broker", "mqtt://127.0.0.1:%1", "--user", "desk"} << "pl41n-pw"
        << mqtt::kConnectFailedText.arg("127.0.0.1", "%1", refused) + "\n";
    QTest::newRow("localhost") << QStringList{"sites", "--broker", "mqtt://LocalHost:%1", "--user", "desk"}
                               << "pl41n-pw" << mqtt::kConnectFailedText.arg("localhost", "%1", refused) + "\n";
}

void AgentGuardsTest::plainPasswordWarning()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(QString, err);
    const QString port = QString::number(FreeLoopbackPort());
    for (QString &arg : args)
        arg.replace("%1", port);
    const CtlRun run = CtlAlone(args, password);
    QCOMPARE(run.status, 4);
    QCOMPARE(run.err, QString(err).replace("%1", port));
    QCOMPARE(run.out, QString());
    QVERIFY(!run.err.contains("pl41n"));
}

void AgentGuardsTest::plainPasswordWarningOnceForTheAgent()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    QTemporaryDir home;
    AgentProcess agent(broker, "a", "/dev/null", home.path());
    agent.setArguments({"agent", "--broker", "mqtt://mq.invalid", "--site", "a", "--user", "a", "--password-file",
                        broker.passwordFile("a"), "--home", home.path()});
    agent.start();
    const QString cannot = mqtt::kAgentCannotConnectText.arg("mq.invalid").arg(1883).arg(QStringLiteral("找不到代理所在的主机"));
    // The first attempt and the one after a second's pause.
    QVERIFY2(QTest::qWaitFor([&agent, &cannot] { return agent.log().count(cannot) >= 2; }, 20000), qPrintable(agent.log()));
    agent.stop();
    const QString log = agent.log();
    QVERIFY2(log.startsWith(mqtt::kPlainPasswordText.arg("mq.invalid") + "\n" + cannot + "\n" + cannot + "\n"),
             qPrintable(log));
    QCOMPARE(log.count(mqtt::kPlainPasswordText.arg("mq.invalid")), 1);
    QVERIFY(!log.contains(BrokerRig::password("a")));
}

// A site's own account may write its own status and results: whatever it
// puts there reaches the desk under the topic's name, every text harmless.
void AgentGuardsTest::deskShowsSiteTextsHarmless()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    OwnConnection site(broker, "a");
    QVERIFY(site.up());
    const QJsonObject status{{"site", "b"},
                             {"state", QStringLiteral("online\x1b[2J")},
                             {"port", QStringLiteral("COM1\r\x1b[31m")},
                             {"baud", 9600},
                             {"lastCommand", QJsonObject{{"id", QStringLiteral("x\u202ey")},
                                                         {"command", QStringLiteral("send\b\b")},
                                                         {"status", 0},
                                                         {"time", QStringLiteral("2027\u009b2J\u2067")}}}};
    QVERIFY(site.publish("captionpub/v1/sites/a/status", Compact(status), true));

    const QStringList sitesArgs{"sites", "--broker", broker.url(), "--cafile", broker.caFile(), "--user", "desk"};
    const CtlRun listed = CtlAlone(sitesArgs, BrokerRig::password(kDesk));
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.err, QString());
    QCOMPARE(listed.out, QStringLiteral("a online\\x1b[2J COM1\\x0d\\x1b[31m 9600 x\\u202ey send\\x08\\x08 0 2027\\x9b2J\\u2067\n"));
    const CtlRun listedJson = CtlAlone(sitesArgs + QStringList{"--json"}, BrokerRig::password(kDesk));
    QCOMPARE(listedJson.status, 0);
    QCOMPARE(listedJson.out,
             QStringLiteral(R"({"baud":9600,"lastCommand":{"command":"send\b\b","id":"x\u202ey","status":0,)"
                            R"("time":"2027\u009b2J\u2067"},"port":"COM1\r\u001b[31m","site":"a","state":"online\u001b[2J"})"
                            "\n"));
    // The same JSON value, the site's name aside.
    QJsonObject named = status;
    named.insert("site", "a");
    QCOMPARE(Json(listedJson.out.toUtf8()), named);

    // It answers each command itself, with a result that claims another site.
    QString id;
    QObject::connect(site.client.get(), &mqtt::MqttClient::messageReceived, site.client.get(),
                     [&](const QString &, const QByteArray &payload) {
                         id = Json(payload).value("id").toString();
                         QJsonObject result = Result(id, "b", "send", 0,
                                                     {QStringLiteral("完成\x1b]0;title\x07"), QStringLiteral("\u2066x\u202a")},
                                                     {QStringLiteral("line\rover"), QStringLiteral("\u009b31m\x7f")});
                         site.client->publish("captionpub/v1/sites/a/result/" + id, Compact(result), false);
                     });
    const int mid = site.client->subscribe("captionpub/v1/sites/a/cmd");
    QVERIFY(mid > 0);
    QSignalSpy subscribed(site.client.get(), &mqtt::MqttClient::subscribed);
    QVERIFY(subscribed.wait(20000));

    const QStringList publishArgs = PublishArgs(broker, {"--site", "a", "send", "scroll", "x"});
    const CtlRun published = CtlAlone(publishArgs, BrokerRig::password(kDesk));
    QCOMPARE(published.err, QString());
    QCOMPARE(published.status, 0);
    QCOMPARE(published.out, QStringLiteral("a 0 完成\\x1b]0;title\\x07；\\u2066x\\u202a\n  line\\x0dover\n  \\x9b31m\\x7f\n"));
    const CtlRun publishedJson = CtlAlone(publishArgs.mid(0, 9) + QStringList{"--json", "send", "scroll", "x"},
                                          BrokerRig::password(kDesk));
    QCOMPARE(publishedJson.status, 0);
    QCOMPARE(publishedJson.out,
             QStringLiteral(R"({"command":"send","id":"%1","lines":["line\rover","\u009b31m\u007f"],)"
                            R"("messages":["完成\u001b]0;title\u0007","\u2066x\u202a"],"ok":true,"site":"a","status":0})"
                            "\n")
                 .arg(id));
    for (const CtlRun *run : {&listed, &listedJson, &published, &publishedJson})
        QVERIFY2(Harmless(run->out), qPrintable(run->out));
}

void AgentGuardsTest::sitesIgnoresATopicThatNamesNoSite()
{
    BrokerRig broker(BrokerRig::Anonymous);
    QVERIFY(broker.ok());
    OwnConnection anyone(broker, QString());
    QVERIFY(anyone.up());
    const QByteArray status = R"({"site":"ok","state":"online","port":"COM1","baud":9600})";
    QVERIFY(anyone.publish(QStringLiteral("captionpub/v1/sites/北楼/status"), status, true));
    QVERIFY(anyone.publish(QStringLiteral("captionpub/v1/sites/a b/status"), status, true));
    QVERIFY(anyone.publish(QStringLiteral("captionpub/v1/sites/ok/status"), status, true));
    const CtlRun listed = CtlAlone({"sites", "--broker", broker.url()}, QString());
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out, QStringLiteral("ok online COM1 9600\n"));
}

QTEST_GUILESS_MAIN(AgentGuardsTest)
#include "test_agent_guards.moc"
