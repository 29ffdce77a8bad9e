// The broker set-up the README documents, as the tests' broker runs it: a
// burst of commands for a site that is away, another site's account asking
// for a site's client id, several desk commands at once.

#include "mqtt/site_agent.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QJsonArray>

using namespace testing;

class BrokerSetupTest : public QObject {
    Q_OBJECT
private slots:
    void siteAwayGetsEveryCommandWhenBack();
    void anotherSitesAccountCannotTakeTheSession();
    void deskCommandsAtOnceAllGetTheirResults();
};

namespace {

QByteArray Command(const QString &id, const QStringList &args)
{
    return QJsonDocument(QJsonObject{{"id", id}, {"args", QJsonArray::fromStringList(args)}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

void BrokerSetupTest::siteAwayGetsEveryCommandWhenBack()
{
    // More than Mosquitto's default queue of 1000 per client.
    constexpr int kCommands = 1500;
    BrokerRig broker;
    QVERIFY(broker.ok());
    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    QTemporaryDir home;
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    QStringList log;
    options.log = [&](const QString &line) { log.append(line); };
    {
        // Once there, so the broker keeps its session; then away.
        mqtt::SiteAgent agent(options);
        agent.start();
        QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
        agent.stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);

    QList<int> mids;
    QStringList ran;
    for (int i = 0; i < kCommands; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
        mids.append(watcher.publish("captionpub/v1/sites/a/cmd", Command(id, {"--to", "5", "restart"})));
        ran.append(QStringLiteral("命令 %1：restart，退出状态 0").arg(id));
    }
    // Every one taken by the broker before the site is back.
    const auto accepted = [&] {
        for (const int mid : mids) {
            if (watcher.reason(mid) != 0)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(accepted(), 60000);

    log.clear();
    mqtt::SiteAgent agent(options);
    agent.start();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    // Sent now, it comes behind whatever the broker kept.
    watcher.publish("captionpub/v1/sites/a/cmd", Command("last", {"--to", "5", "restart"}));
    ran.append(QStringLiteral("命令 last：restart，退出状态 0"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/last").size(), 1, 120000);
    // Each once, in the order they were sent (the queue may come before the
    // agent's own word that it is online).
    const QString online = QStringLiteral("已连接消息代理 127.0.0.1:%1，站点 a 在线").arg(broker.port("a"));
    QCOMPARE(log.count(online), 1);
    log.removeAll(online);
    QCOMPARE(log, ran);
    for (int i = 0; i < kCommands; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
        const QList<QByteArray> results = watcher.on("captionpub/v1/sites/a/result/" + id);
        QCOMPARE(results.size(), 1);
        QCOMPARE(Json(results[0]), Result(id, "a", "restart", 0, {}, {"5A 5B 05 15 05 00  # restart: restart"}));
    }
    agent.stop();
}

void BrokerSetupTest::anotherSitesAccountCannotTakeTheSession()
{
    Sites site({"b"});
    QVERIFY(site.up());
    const QString status = QStringLiteral("captionpub/v1/sites/b/status");
    const qsizetype statusBefore = site.watcher().on(status).size();

    // Site a's account, again and again under site b's agent's client id,
    // while the desk sends b a command each time.
    QStringList ids;
    for (int round = 0; round < 5; ++round) {
        mqtt::MqttClient intruder(Login(site.broker, "a"), "captionpub-agent-b", false);
        intruder.setReconnect(false);
        intruder.start();
        QTRY_VERIFY_WITH_TIMEOUT(intruder.isConnected(), 10000);
        const QString id = QStringLiteral("meanwhile-%1").arg(round);
        ids.append(id);
        const int mid = site.watcher().publish("captionpub/v1/sites/b/cmd", Command(id, {"captions", "off"}));
        QTRY_COMPARE_WITH_TIMEOUT(site.watcher().reason(mid), 0, 10000);
        intruder.stop();
    }
    for (const QString &id : ids) {
        const QString topic = "captionpub/v1/sites/b/result/" + id;
        QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 1, 20000);
        QCOMPARE(Json(site.watcher().on(topic)[0]), Result(id, "b", "captions", 0, {"操作完成"}, {}));
    }
    // b's agent stayed on: no offline status (its last will), no lost
    // connection in its log.
    for (const QByteArray &payload : site.watcher().on(status).mid(statusBefore))
        QCOMPARE(Json(payload).value("state").toString(), QStringLiteral("online"));
    QVERIFY(site.agent("b").running());
    site.agent("b").stop();
    const QString log = site.agent("b").log();
    QVERIFY2(!log.contains(QStringLiteral("连接中断")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("在线")), 1);
    QStringList frames;
    for (int round = 0; round < 5; ++round)
        frames += DryRunFrames({"captions", "off"});
    QVERIFY(SameFrames(SimLinesOfType(site.sim("b").finish(), "frame"), frames));
}

void BrokerSetupTest::deskCommandsAtOnceAllGetTheirResults()
{
    Sites site({"a"});
    QVERIFY(site.up());
    // Three desk scripts and a look at the sites at the same moment, each
    // its own connection.
    const QStringList texts{"第一路", "第二路", "第三路"};
    const auto started = [&](const QStringList &args) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CAPTIONCTL_MQTT_PASSWORD"), BrokerRig::password(kDesk));
        process->setProcessEnvironment(env);
        process->start(CtlProgram(), args);
        return process;
    };
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString &text : texts)
        runs.push_back(started(PublishArgs(site.broker, {"--site", "a", "--json", "send", "scroll", text})));
    const auto sites = started({"sites", "--broker", site.broker.url(), "--cafile", site.broker.caFile(), "--user",
                                "desk", "--json"});
    QStringList heardTexts;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QVERIFY(runs[i]->waitForFinished(60000));
        const QString err = QString::fromUtf8(runs[i]->readAllStandardError());
        QVERIFY2(runs[i]->exitCode() == 0, qPrintable(err));
        QCOMPARE(err, QString());
        const QList<QJsonObject> results = JsonLines(QString::fromUtf8(runs[i]->readAllStandardOutput()));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0], Result(results[0].value("id").toString(), "a", "send", 0, {"操作完成"}, {}));
    }
    QVERIFY(sites->waitForFinished(60000));
    QCOMPARE(sites->exitCode(), 0);
    QJsonObject status = JsonLines(QString::fromUtf8(sites->readAllStandardOutput())).value(0);
    // Whether a command had run by then depends on who came first.
    status.remove("lastCommand");
    QCOMPARE(status, (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", site.sim().pty()}, {"baud", 115200}}));
    site.agent().stop();
    const QList<QJsonObject> heard = SimLinesOfType(site.sim().finish(), "frame");
    QCOMPARE(heard.size(), 3);
    for (const QJsonObject &frame : heard)
        heardTexts.append(frame.value("fields").toObject().value("text").toString());
    heardTexts.sort();
    QStringList sorted = texts;
    sorted.sort();
    QCOMPARE(heardTexts, sorted);
}

QTEST_GUILESS_MAIN(BrokerSetupTest)
#include "test_broker_setup.moc"
