// The agent class in this process against a broker that comes and goes: the
// back-off between attempts (through the scheduler the test holds), the
// status it keeps, the commands in arrival order on a dry-run line.

#include "mqtt/site_agent.h"
#include "site_rig.h"

#include <QJsonArray>

using namespace testing;

class AgentReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void backOffUntilTheBrokerIsThere();
    void publishedWhileAwayGoesWhenBack();
    void retainedCommandNeverRuns();
};

void AgentReconnectTest::backOffUntilTheBrokerIsThere()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    broker.stop();

    QTemporaryDir home;
    QList<int> delays;
    QList<std::function<void()>> pending;
    auto next = [&] {
        QVERIFY(!pending.isEmpty());
        const auto then = pending.takeFirst();
        then();
    };
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    options.now = [] { return QDateTime(QDate(2026, 12, 15), QTime(8, 30), Qt::UTC); };
    options.scheduler = [&](int ms, std::function<void()> then) {
        delays.append(ms);
        pending.append(std::move(then));
    };
    QStringList log;
    options.log = [&](const QString &line) { log.append(line); };
    mqtt::SiteAgent agent(options);
    agent.start();
    // Nobody listens: one attempt, then one a second later, then two. Each
    // refusal comes on the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(delays, QList<int>{1000}, 10000);
    next();
    QTRY_COMPARE_WITH_TIMEOUT(delays, (QList<int>{1000, 2000}), 10000);
    QVERIFY(!agent.isOnline());
    const QString refused =
        QStringLiteral("无法连接消息代理 127.0.0.1:%1（连接被拒绝：代理没有运行，或端口不对），稍后重试").arg(broker.port("a"));
    QCOMPARE(log, (QStringList{refused, refused}));
    log.clear();

    QVERIFY(broker.start());
    next();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    QCOMPARE(watcher.status("a"),
             (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", "COM1"}, {"baud", 115200}, {"dryRun", true}}));

    // Three at once: answered one after the other, in the order they came.
    for (const char *id : {"r1", "r2", "r3"}) {
        watcher.publish("captionpub/v1/sites/a/cmd",
                        QJsonDocument(QJsonObject{{"id", id}, {"args", QJsonArray{"--to", "5", "restart"}}}).toJson());
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), 4, 10000);
    QCOMPARE(log, (QStringList{QStringLiteral("已连接消息代理 127.0.0.1:%1，站点 a 在线").arg(broker.port("a")),
                               "命令 r1：restart，退出状态 0", "命令 r2：restart，退出状态 0",
                                      "命令 r3：restart，退出状态 0"}));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/r3").size(), 1, 10000);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/r1").value(0)).value("lines").toArray(),
             (QJsonArray{"5A 5B 05 15 05 00  # restart: restart"}));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.status("a"),
                              (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", "COM1"}, {"baud", 115200},
                                           {"dryRun", true},
                                           {"lastCommand", QJsonObject{{"id", "r3"}, {"command", "restart"}, {"status", 0},
                                                                       {"time", "2026-12-15T08:30:00Z"}}}}),
                              10000);

    // The broker goes: the back-off starts again from one second.
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(delays.size(), 3, 10000);
    QCOMPARE(delays.last(), 1000);
    QVERIFY(!agent.isOnline());
    QCOMPARE(log.last(), QStringLiteral("与消息代理的连接中断（连接中断），稍后重连"));
    QVERIFY(broker.start());
    next();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    QCOMPARE(log.last(), QStringLiteral("已连接消息代理 127.0.0.1:%1，站点 a 在线").arg(broker.port("a")));
    agent.stop();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);
    // Nothing more was asked of the scheduler after the goodbye.
    QCOMPARE(delays.size(), 3);
}

void AgentReconnectTest::publishedWhileAwayGoesWhenBack()
{
    // A result finished while the broker was away (a long command during a
    // broker restart) still reaches the desk.
    BrokerRig broker;
    QVERIFY(broker.ok());
    const mqtt::BrokerOptions options = Login(broker, "a");
    QList<std::function<void()>> pending;
    mqtt::MqttClient client(options, "captionpub-agent-a", true);
    client.setScheduler([&](int, std::function<void()> then) { pending.append(std::move(then)); });
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(pending.size(), 1, 10000);
    QVERIFY(client.publish("captionpub/v1/sites/a/result/late", R"({"id":"late"})", false) >= 0);
    QVERIFY(broker.start());
    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    pending.takeFirst()();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/late"), QList<QByteArray>{R"({"id":"late"})"}, 10000);
}

void AgentReconnectTest::retainedCommandNeverRuns()
{
    // The desk's account may set the retain flag on a command; the broker
    // would hand such a command to every new subscription.
    BrokerRig broker;
    QVERIFY(broker.ok());
    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    const auto command = [](const char *id) {
        return QJsonDocument(QJsonObject{{"id", id}, {"args", QJsonArray{"--to", "5", "restart"}}})
            .toJson(QJsonDocument::Compact);
    };
    // reason: the broker's answer, 16 when nobody subscribed (it keeps the
    // command all the same).
    const auto publishRetained = [&](const QString &topic, const char *id, int reason) {
        const int mid = watcher.client().publish(topic, command(id), true);
        QVERIFY(mid > 0);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.reason(mid), reason, 10000);
    };
    // Before the agent is there, and (below) while it is.
    publishRetained("captionpub/v1/sites/a/cmd", "kept-before", 16);

    QTemporaryDir home;
    QList<std::function<void()>> pending;
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    options.scheduler = [&](int, std::function<void()> then) { pending.append(std::move(then)); };
    QStringList log;
    options.log = [&](const QString &line) { log.append(line); };
    // A plain command after each step: once its result is there, whatever
    // came before it has arrived.
    const auto runs = [&](const char *id) {
        watcher.publish("captionpub/v1/sites/a/cmd", command(id));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.on(QStringLiteral("captionpub/v1/sites/a/result/") + id).size(), 1, 10000);
    };
    const QString online = QStringLiteral("已连接消息代理 127.0.0.1:%1，站点 a 在线").arg(broker.port("a"));
    {
        mqtt::SiteAgent agent(options);
        agent.start();
        QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
        runs("plain-1");
        publishRetained("captionpub/v1/sites/a/cmd", "kept-while", 0);
        publishRetained("captionpub/v1/all/cmd", "kept-for-all", 0);
        runs("plain-2");
        // The broker restarts: the agent subscribes again on its own.
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(pending.size(), 1, 10000);
        QVERIFY(broker.start());
        pending.takeFirst()();
        QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
        runs("plain-3");
        agent.stop();
    }
    // A new start of the agent, as after a reboot of the site's PC.
    mqtt::SiteAgent again(options);
    again.start();
    QTRY_VERIFY_WITH_TIMEOUT(again.isOnline(), 10000);
    runs("plain-4");
    again.stop();

    QCOMPARE(log, (QStringList{online, "命令 plain-1：restart，退出状态 0",
                               "captionpub/v1/sites/a/cmd 上的命令带保留标志，已丢弃，未执行",
                               "captionpub/v1/all/cmd 上的命令带保留标志，已丢弃，未执行",
                               "命令 plain-2：restart，退出状态 0", "与消息代理的连接中断（连接中断），稍后重连", online,
                               "命令 plain-3：restart，退出状态 0", online, "命令 plain-4：restart，退出状态 0"}));
    for (const char *id : {"kept-before", "kept-while", "kept-for-all"})
        QCOMPARE(watcher.on(QStringLiteral("captionpub/v1/sites/a/result/") + id), QList<QByteArray>());
    // Neither kept as ran nor as waiting.
    QFile ran(QDir(home.path()).filePath("savefiles/mqtt-ran-a.txt"));
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QVERIFY(!ran.readAll().contains("kept-"));
    QVERIFY(!QFile::exists(QDir(home.path()).filePath("savefiles/mqtt-pending-a.txt")));
}

QTEST_GUILESS_MAIN(AgentReconnectTest)
#include "test_agent_reconnect.moc"
