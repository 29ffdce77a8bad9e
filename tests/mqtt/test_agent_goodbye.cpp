// The status an agent leaves behind: stopped as a service manager stops it,
// its own goodbye (offline, with the last command and the rate it ended at),
// never overwritten by the broker's last will; killed, the will.

#include "site_rig.h"
#include "support/sim_process.h"

using namespace testing;

namespace {

const QString kStatusTopic = QStringLiteral("captionpub/v1/sites/a/status");

} // namespace

class AgentGoodbyeTest : public QObject {
    Q_OBJECT
private slots:
    void lastStatusAfterACommand_data();
    void lastStatusAfterACommand();
};

void AgentGoodbyeTest::lastStatusAfterACommand_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("rounds");
    // The will is at the broker all along: stopped again and again, the
    // goodbye must be the last word every time.
    QTest::newRow("stopped by the service manager") << false << 8;
    // No goodbye: the will the connection began with.
    QTest::newRow("killed") << true << 2;
}

void AgentGoodbyeTest::lastStatusAfterACommand()
{
    QFETCH(bool, killed);
    QFETCH(int, rounds);
    Sites site;
    QVERIFY(site.up());
    const QJsonObject online{{"site", "a"}, {"state", "online"}, {"port", site.sim().pty()}, {"baud", 115200}};
    QJsonObject offline = online;
    offline["state"] = "offline";
    qsizetype seen = 0;   // status messages of the rounds before
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            site.agent().start();
            QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("online"), 20000);
        }
        const QString id = QStringLiteral("round-%1").arg(round);
        site.watcher().publish("captionpub/v1/sites/a/cmd", R"({"id":")" + id.toUtf8() + R"(","args":["captions","off"]})");
        QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on("captionpub/v1/sites/a/result/" + id).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(site.watcher().status("a").value("lastCommand").toObject().value("id").toString(), id,
                                  10000);
        const QJsonValue lastCommand = site.watcher().status("a").value("lastCommand");
        QCOMPARE(lastCommand.toObject().value("command").toString(), QStringLiteral("captions"));
        QCOMPARE(lastCommand.toObject().value("status").toInt(-1), 0);
        QVERIFY(QDateTime::fromString(lastCommand.toObject().value("time").toString(), Qt::ISODate).isValid());
        QJsonObject afterCommand = online;
        afterCommand["lastCommand"] = lastCommand;
        QJsonObject goodbye = offline;
        goodbye["lastCommand"] = lastCommand;

        if (killed)
            site.agent().kill();
        else
            site.agent().stop();
        QVERIFY(Settled(site.watcher()));
        // Online at the start, again with the command, then the last word.
        const QList<QByteArray> messages = site.watcher().on(kStatusTopic).mid(seen);
        seen += messages.size();
        QList<QJsonObject> statuses;
        for (const QByteArray &message : messages)
            statuses.append(Json(message));
        QCOMPARE(statuses, (QList<QJsonObject>{online, afterCommand, killed ? offline : goodbye}));
        // And what the desk finds when it looks afresh.
        Watcher fresh(site.broker);
        QTRY_VERIFY_WITH_TIMEOUT(!fresh.status("a").isEmpty(), 10000);
        QCOMPARE(fresh.status("a"), killed ? offline : goodbye);
        // A goodbye is no lost connection.
        QCOMPARE(site.agent().log().count(mqtt::kAgentLostText.section(QLatin1Char('（'), 0, 0)), 0);
    }
    QStringList frames;
    for (int round = 0; round < rounds; ++round)
        frames += DryRunFrames({"captions", "off"});
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), frames));
}

QTEST_GUILESS_MAIN(AgentGoodbyeTest)
#include "test_agent_goodbye.moc"
