// publish --all and sites against more sites than the broker keeps in
// flight to one client: every site online is addressed and listed, the
// offline one is not addressed. The agents live in this process on dry-run
// lines.

#include "ctl/console.h"
#include "mqtt/publisher.h"
#include "mqtt/site_agent.h"
#include "site_rig.h"

using namespace testing;

class PublishAllTest : public QObject {
    Q_OBJECT
private slots:
    void everySiteOnlineAnswers();
};

void PublishAllTest::everySiteOnlineAnswers()
{
    // Thirty sites: more than the twenty QoS 1 messages the broker sends
    // before it waits for acknowledgements.
    constexpr int kSites = 30;
    BrokerRig broker(BrokerRig::Anonymous);
    QVERIFY(broker.ok());
    QTemporaryDir home;
    const mqtt::BrokerOptions options = *mqtt::ParseBrokerUrl(broker.url());
    auto makeAgent = [&](const QString &site) {
        mqtt::AgentOptions agent;
        agent.broker = options;
        agent.site = site;
        agent.line.home = home.path();
        agent.line.port = QStringLiteral("/dev/ttyUSB0");
        agent.line.dryRun = true;
        agent.now = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC); };
        return std::make_unique<mqtt::SiteAgent>(agent);
    };
    // A site that was there and went away.
    auto gone = makeAgent("gone");
    gone->start();
    QTRY_VERIFY_WITH_TIMEOUT(gone->isOnline(), 10000);
    gone->stop();
    std::vector<std::unique_ptr<mqtt::SiteAgent>> agents;
    QStringList expected;
    for (int i = 0; i < kSites; ++i) {
        const QString site = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
        agents.push_back(makeAgent(site));
        agents.back()->start();
        expected << site + " 0" << "  5A 5B 05 15 05 00  # restart: restart";
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agents.cbegin(), agents.cend(), [](const auto &a) { return a->isOnline(); }),
                             20000);

    QStringList out, err;
    ctl::Console console(&out, &err);
    mqtt::PublishRequest request;
    request.broker = options;
    request.allSites = true;
    request.args = QStringList{"--to", "5", "restart"};
    request.id = "every-site";
    request.waitMs = 20000;
    QCOMPARE(mqtt::RunPublish(request, console), 0);
    QCOMPARE(err, QStringList());
    QCOMPARE(out, expected);

    QStringList listed;
    ctl::Console sitesConsole(&listed, &err);
    QCOMPARE(mqtt::RunSites(options, false, sitesConsole), 0);
    QStringList sites{"gone offline /dev/ttyUSB0 115200"};
    for (int i = 0; i < kSites; ++i) {
        sites << QStringLiteral("s%1 online /dev/ttyUSB0 115200 every-site restart 0 2026-12-15T09:00:00Z")
                     .arg(i, 2, 10, QLatin1Char('0'));
    }
    QCOMPARE(listed, sites);
}

QTEST_GUILESS_MAIN(PublishAllTest)
#include "test_publish_all.moc"
