// A command's expiry: publish --expire, the "expires" member and the message
// expiry interval it puts on the wire, the broker dropping an expired command
// from an offline site's queue, and the agent answering a command whose time
// has passed (arrived late, or left in its pending file) without running it.

#include "mqtt/command_expiry.h"
#include "mqtt/pending_commands.h"
#include "mqtt/ran_commands.h"
#include "mqtt/remote_command.h"
#include "mqtt/site_agent.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <mosquitto.h>
#include <mqtt_protocol.h>

using namespace testing;

// Follows a command's lifetime from the text given to --expire, through the JSON payload and the
// MQTT packet, to the agent that runs the command or answers it unrun. The table-driven parser
// tests call ParseExpiry and CheckCommandPayload directly, and the option test also runs the
// command line tool. The other three start a broker and read what comes out of it: raw packets
// through PacketLook, or results, log lines and frames through the rig's watcher and simulated
// line. Listeners have to be ready before anything is published, or a message could pass unseen.
// The agent's clock can be fixed through its options; the broker's has to be waited out.
class CommandExpiryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once per row. Renaming one without the other leaves QFETCH with no data.
    void expireOption_data();
    void expireOption();
    void expiresMember_data();
    void expiresMember();
    void commandCarriesItsExpiry_data();
    void commandCarriesItsExpiry();
    void expiredCommandIsAnsweredNotRun_data();
    void expiredCommandIsAnsweredNotRun();
    void brokerDropsAnExpiredCommandForAnOfflineSite();
};

namespace {

// A subscriber of libmosquitto's own, driven here: what the broker sends a
// reader of the command topic, with the PUBLISH packet's properties.
class PacketLook {
public:
    // An empty expiry means the packet carried no such property, which is different from an
    // interval of 0.
    struct Seen {
        QByteArray payload;
        std::optional<quint32> expiry;
    };

    // Connects and subscribes before returning, by driving the network loop itself. Any failure
    // returns early with subscribed_ still false, so the caller has to check ready() before
    // relying on this reader.
    PacketLook(const BrokerRig &broker, const QString &topic)
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new("test-packet-look", true, this);
        // Message expiry is an MQTT 5 property. The version has to be chosen before connecting; an
        // older protocol would deliver the payload without it.
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(mosq_, "a", "a-pw");
        // The library takes plain C function pointers, so the lambdas capture nothing and get the
        // object back through the user pointer given to mosquitto_new. They run inside
        // mosquitto_loop, on the test's own thread, so the members need no lock.
        mosquitto_connect_v5_callback_set(mosq_, [](mosquitto *, void *self, int rc, int, const mosquitto_property *) {
            static_cast<PacketLook *>(self)->connected_ = rc == 0;
        });
        mosquitto_subscribe_v5_callback_set(
            mosq_, [](mosquitto *, void *self, int, int, const int *, const mosquitto_property *) {
                static_cast<PacketLook *>(self)->subscribed_ = true;
            });
        mosquitto_message_v5_callback_set(
            mosq_, [](mosquitto *, void *self, const mosquitto_message *message, const mosquitto_property *properties) {
                // The payload is copied here because the library frees the message once the
                // callback returns.
                Seen seen{QByteArray(static_cast<const char *>(message->payload), message->payloadlen), std::nullopt};
                uint32_t expiry = 0;
                // Returns null when the property is absent, and the optional then stays empty
                // instead of taking the 0 set above.
                if (mosquitto_property_read_int32(properties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false))
                    seen.expiry = expiry;
                static_cast<PacketLook *>(self)->seen.append(seen);
            });
        // Site a's account on the sites' listener, over TLS as the README has it.
        if (mosquitto_tls_set(mosq_, broker.caFile().toUtf8().constData(), nullptr, nullptr, nullptr, nullptr)
                != MOSQ_ERR_SUCCESS
            || mosquitto_connect_bind_v5(mosq_, "127.0.0.1", broker.port("a"), 30, nullptr, nullptr) != MOSQ_ERR_SUCCESS)
            return;
        // The connect call returns before the broker has answered; its CONNACK is only read while
        // the loop is served. The same holds for the answer to the subscription below.
        if (!serveUntil([this] { return connected_; }))
            return;
        mosquitto_subscribe_v5(mosq_, nullptr, topic.toUtf8().constData(), 1, 0, nullptr);
        serveUntil([this] { return subscribed_; });
    }
    ~PacketLook() { mosquitto_destroy(mosq_); }

    bool ready() const { return subscribed_; }
    // Runs the client's network loop until done() holds. It makes at most 200 rounds of up to 50
    // ms, so about 10 seconds on a silent connection and less with traffic, which ends a round
    // early. A condition already met returns without touching the network, a loop error gives
    // false at once, and the last done() counts what the final round brought.
    bool serveUntil(const std::function<bool()> &done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS)
                return false;
        }
        return done();
    }

    QList<Seen> seen;

private:
    mosquitto *mosq_ = nullptr;
    bool connected_ = false;
    bool subscribed_ = false;
};

QByteArray Command(const QString &id, const QStringList &args, const QString &expires = {})
{
    QJsonObject command{{"id", id}, {"args", QJsonArray::fromStringList(args)}};
    // An empty text leaves the member out, which means no end. Writing it as an empty string would
    // make the payload one that is refused.
    if (!expires.isEmpty())
        command.insert("expires", expires);
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

} // namespace

void CommandExpiryTest::expireOption_data()
{
    QTest::addColumn<QString>("text");
    // Zero is free to stand for refusal because a lifetime of zero is itself refused.
    QTest::addColumn<int>("seconds");   // 0: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("seconds") << "90s" << 90 << QString();
    QTest::newRow("minutes") << "30m" << 1800 << QString();
    QTest::newRow("hours") << "2h" << 7200 << QString();
    QTest::newRow("a day") << "1d" << 86400 << QString();
    QTest::newRow("plain seconds") << "3600" << 3600 << QString();
    // The limit is inclusive: 7 × 86400 = 604800 is accepted, and 604801 further down is refused.
    QTest::newRow("the session's whole lifetime") << "7d" << 604800 << QString();
    QTest::newRow("the same in seconds") << "604800" << 604800 << QString();
    const QString format = QStringLiteral("--expire 应为大于 0 的时长，如 90s、30m、2h、1d 或秒数：%1");
    const QString tooLong = QStringLiteral("--expire 不能超过 7 天（消息代理为离线站点保留命令的时长）：%1");
    QTest::newRow("zero") << "0" << 0 << format.arg("0");
    QTest::newRow("zero hours") << "0h" << 0 << format.arg("0h");
    QTest::newRow("negative") << "-5m" << 0 << format.arg("-5m");
    QTest::newRow("a fraction") << "1.5h" << 0 << format.arg("1.5h");
    QTest::newRow("weeks") << "2w" << 0 << format.arg("2w");
    QTest::newRow("a unit alone") << "h" << 0 << format.arg("h");
    QTest::newRow("empty") << "" << 0 << format.arg("");
    QTest::newRow("a space") << "2 h" << 0 << format.arg("2 h");
    QTest::newRow("two units") << "1h30m" << 0 << format.arg("1h30m");
    QTest::newRow("capital unit") << "2H" << 0 << format.arg("2H");
    // Too many digits counts as a malformed duration, so this gets the format message although the
    // value is also past the limit.
    QTest::newRow("ten digits") << "1234567890" << 0 << format.arg("1234567890");
    QTest::newRow("a second past the lifetime") << "604801" << 0 << tooLong.arg("604801");
    QTest::newRow("eight days") << "8d" << 0 << tooLong.arg("8d");
    QTest::newRow("169 hours") << "169h" << 0 << tooLong.arg("169h");
    // Nine digits still pass as a number, so this has to fail on the limit. 999999999 × 86400 is
    // 86399999913600, far beyond 32 bits, so the product must not wrap before it is compared.
    QTest::newRow("nine digits of days") << "999999999d" << 0 << tooLong.arg("999999999d");
}

void CommandExpiryTest::expireOption()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(QString, error);
    const mqtt::ExpiryParse parsed = mqtt::ParseExpiry(text);
    QCOMPARE(parsed.seconds.value_or(0), seconds);
    QCOMPARE(parsed.error, error);
    // As the command line says it: refused before any connection.
    const CtlRun run = Ctl({"publish", "--broker", "mqtt://127.0.0.1:1", "--site", "a", "--expire", text,
                            "--wait", "0.1", "restart"},
                           QString());
    // The exit status tells how far the run got: 2 is a refused option, 4 a broker that could not
    // be reached, which takes an accepted option to get to.
    if (seconds == 0) {
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, error + "\n");
    } else {
        // Accepted: it goes on to the broker, which is not there.
        QCOMPARE(run.status, 4);
        QVERIFY2(run.err.startsWith(QStringLiteral("无法连接消息代理 127.0.0.1:1：")), qPrintable(run.err));
    }
    QCOMPARE(run.out, QString());
}

void CommandExpiryTest::expiresMember_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expires");   // as it is read, in UTC; empty: refused
    const QByteArray head = R"({"id":"e1","args":["restart"],"expires":)";
    QTest::newRow("UTC") << head + R"("2027-01-04T15:00:00Z"})" << "2027-01-04T15:00:00.000Z";
    // 23:00 at +08:00 is 15:00 UTC, the same instant as the row above.
    QTest::newRow("an offset") << head + R"("2027-01-04T23:00:00+08:00"})" << "2027-01-04T15:00:00.000Z";
    QTest::newRow("milliseconds") << head + R"("2027-01-04T15:00:00.250Z"})" << "2027-01-04T15:00:00.250Z";
    QTest::newRow("no zone") << head + R"("2027-01-04T15:00:00"})" << QString();
    QTest::newRow("a date alone") << head + R"("2027-01-04"})" << QString();
    QTest::newRow("no month 13") << head + R"("2027-13-04T15:00:00Z"})" << QString();
    QTest::newRow("a space for the T") << head + R"("2027-01-04 15:00:00Z"})" << QString();
    QTest::newRow("words") << head + R"("tomorrow"})" << QString();
    QTest::newRow("empty") << head + R"(""})" << QString();
    QTest::newRow("a number") << head + R"(1799074800})" << QString();
    // A member that is present but null is refused; only leaving it out means no end.
    QTest::newRow("null") << head + R"(null})" << QString();
}

void CommandExpiryTest::expiresMember()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, expires);
    const mqtt::PayloadCheck check = mqtt::CheckCommandPayload(payload);
    // The id is read even from a refused payload, so the refusal can still be answered under it.
    QCOMPARE(check.id, QStringLiteral("e1"));
    if (expires.isEmpty()) {
        QVERIFY(!check.request);
        QCOMPARE(check.status, 2);
        QCOMPARE(check.message, QStringLiteral("命令的 expires 应为带时区的时间，如 2027-01-04T15:00:00Z，未执行"));
        return;
    }
    QVERIFY(check.request);
    QCOMPARE(check.request->args, QStringList{"restart"});
    QVERIFY(check.request->expires);
    // The text ends in Z only for a UTC time, so this also checks that an offset was converted and
    // not just kept.
    QCOMPARE(check.request->expires->toString(Qt::ISODateWithMs), expires);
    // Without the member (other tools): no end.
    const mqtt::PayloadCheck plain = mqtt::CheckCommandPayload(R"({"id":"e1","args":["restart"]})");
    QVERIFY(plain.request);
    QVERIFY(!plain.request->expires);
}

void CommandExpiryTest::commandCarriesItsExpiry_data()
{
    QTest::addColumn<QStringList>("option");
    QTest::addColumn<int>("seconds");
    QTest::newRow("by default a day") << QStringList{} << 86400;
    QTest::newRow("90 seconds") << QStringList{"--expire", "90s"} << 90;
    QTest::newRow("two hours") << QStringList{"--expire=2h"} << 7200;
}

void CommandExpiryTest::commandCarriesItsExpiry()
{
    QFETCH(QStringList, option);
    QFETCH(int, seconds);
    BrokerRig broker;
    QVERIFY(broker.ok());
    PacketLook look(broker, "captionpub/v1/sites/a/cmd");
    QVERIFY(look.ready());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const CtlRun run = Ctl(PublishArgs(broker, QStringList{"--site", "a", "--wait", "0.2"} + option + QStringList{"captions", "off"}),
                           BrokerRig::password(kDesk));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // No agent runs here, so no result can come within the 0.2 seconds and the tool ends with 5.
    // The command has been published all the same.
    QCOMPARE(run.status, 5);
    QVERIFY(look.serveUntil([&] { return !look.seen.isEmpty(); }));
    QCOMPARE(look.seen.size(), 1);
    // The broker counts the interval down by the whole seconds it held the
    // message, at most the one it may have ticked over meanwhile.
    QVERIFY(look.seen[0].expiry);
    QVERIFY2(*look.seen[0].expiry == quint32(seconds) || *look.seen[0].expiry == quint32(seconds - 1),
             qPrintable(QString::number(*look.seen[0].expiry)));
    const QJsonObject command = Json(look.seen[0].payload);
    // QJsonObject keeps its keys sorted, hence this order. Comparing the whole list also shows
    // that nothing else is sent.
    QCOMPARE(command.keys(), (QStringList{"args", "expires", "id"}));
    QCOMPARE(command.value("args").toArray(), (QJsonArray{"captions", "off"}));
    // The same end as an absolute time, to the second, in UTC.
    const QString expires = command.value("expires").toString();
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(expires).hasMatch(), qPrintable(expires));
    const QDateTime end = QDateTime::fromString(expires, Qt::ISODate);
    // The written end has lost its milliseconds, so the lower bound drops them too. With before at
    // 10:00:00.700 and 90 seconds, an end computed at 10:00:00.750 is written as 10:01:30, which
    // is earlier than before plus 90 seconds but not than 10:01:30.000.
    QVERIFY2(end >= before.addSecs(seconds).addMSecs(-before.time().msec()) && end <= after.addSecs(seconds),
             qPrintable(expires));
}

void CommandExpiryTest::expiredCommandIsAnsweredNotRun_data()
{
    QTest::addColumn<bool>("leftInThePendingFile");
    QTest::newRow("arrives after its time") << false;
    // Delivered before the agent last ended, its time passed meanwhile.
    QTest::newRow("in the pending file at start") << true;
}

void CommandExpiryTest::expiredCommandIsAnsweredNotRun()
{
    QFETCH(bool, leftInThePendingFile);
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath("savefiles");
    // Over at its very second; one second more still runs; none, no end.
    const QList<QByteArray> commands = {
        Command("old", {"send", "scroll", "今日下午三点停电"}, "2027-01-04T15:00:00Z"),
        Command("due", {"captions", "off"}, "2027-01-04T23:00:01+08:00"),
        Command("plain", {"restart"}),
    };
    // The file is filled before the agent exists, so the agent finds it at start as if left by an
    // earlier run.
    if (leftInThePendingFile) {
        QVERIFY(QDir().mkpath(folder));
        mqtt::PendingCommands left(folder, "a");
        for (const QByteArray &payload : commands)
            QCOMPARE(left.append(payload), mqtt::PendingCommands::Added::Written);
    }

    Watcher watcher(broker);
    // Commands from the pending file may be answered as soon as the agent starts, so the watcher
    // has to be listening first.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    options.line.dryRun = false;
    options.line.port = sim.pty();
    // A fixed clock makes the boundary exact. "old" ends at this very second and counts as
    // expired; "due" ends at 23:00:01+08:00, which is 15:00:01 UTC, and still runs however slow
    // the test is.
    options.now = [] { return QDateTime::fromString("2027-01-04T15:00:00Z", Qt::ISODate); };
    QStringList log;
    // Connection and start-up lines are left out so that both rows can be compared with the same
    // list.
    options.log = [&](const QString &line) {
        if (!line.startsWith(QStringLiteral("已连接")) && !line.startsWith(QStringLiteral("上次收到")))
            log.append(line);
    };
    mqtt::SiteAgent agent(options);
    agent.start();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    if (!leftInThePendingFile) {
        for (const QByteArray &payload : commands)
            watcher.publish("captionpub/v1/sites/a/cmd", payload);
    }
    // "plain" is last in line and commands are answered in order, so its result means the other
    // two are settled and can be checked without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/plain").size(), 1, 20000);

    const QString expired = QStringLiteral("命令已过期（有效期至 2027-01-04T15:00:00Z），未执行");
    // Comparing the whole list proves a single answer. The command name is empty in it because
    // nothing was run.
    QCOMPARE(watcher.on("captionpub/v1/sites/a/result/old"), QList<QByteArray>{
        QJsonDocument(Result("old", "a", {}, 3, {expired}, {})).toJson(QJsonDocument::Compact)});
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/due").value(0)), Result("due", "a", "captions", 0, {"操作完成"}, {}));
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/plain").value(0)), Result("plain", "a", "restart", 0, {"操作完成"}, {}));
    QCOMPARE(log, (QStringList{"命令 old：" + expired + "，退出状态 3", "命令 due：captions，退出状态 0",
                               "命令 plain：restart，退出状态 0"}));
    // Answered like any other: kept among the ran ids, gone from the pending file.
    QCOMPARE(mqtt::RanCommands(folder, "a").resultOf("old").value_or("(none)"),
             watcher.on("captionpub/v1/sites/a/result/old").value(0));
    QVERIFY(!QFile::exists(QDir(folder).filePath("mqtt-pending-a.txt")));
    QCOMPARE(watcher.status("a").value("lastCommand").toObject().value("id").toString(), QStringLiteral("plain"));
    agent.stop();
    // The line heard the two that ran, not the notice.
    QVERIFY(SameFrames(SimLinesOfType(sim.finish(), "frame"), DryRunFrames({"captions", "off"}) + DryRunFrames({"restart"})));
}

void CommandExpiryTest::brokerDropsAnExpiredCommandForAnOfflineSite()
{
    Sites site;
    QVERIFY(site.up());
    site.agent().stop();
    // The site must be seen offline before publishing, or the commands might not go through the
    // broker's queue.
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("offline"), 10000);

    // Both wait in the offline site's queue at the broker.
    const CtlRun brief = Ctl(PublishArgs(site.broker, {"--site", "a", "--wait", "0.2", "--expire", "2s", "--json",
                                                       "send", "scroll", "两秒内有效"}),
                             BrokerRig::password(kDesk));
    QCOMPARE(brief.status, 5);
    const CtlRun lasting = Ctl(PublishArgs(site.broker, {"--site", "a", "--wait", "0.2", "--json", "captions", "off"}),
                               BrokerRig::password(kDesk));
    QCOMPARE(lasting.status, 5);
    const QString briefId = JsonLines(brief.out).value(0).value("id").toString();
    const QString lastingId = JsonLines(lasting.out).value(0).value("id").toString();
    // An empty brief id would let the check for its missing result pass on a topic that is never
    // used.
    QVERIFY(!briefId.isEmpty() && !lastingId.isEmpty());
    // The broker's clock, not ours: its two seconds have to pass in earnest
    // (it counts whole seconds, so one more).
    QTest::qWait(3200);

    site.agent().start();
    const QString lastingTopic = "captionpub/v1/sites/a/result/" + lastingId;
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(lastingTopic).size(), 1, 20000);
    QCOMPARE(Json(site.watcher().on(lastingTopic)[0]), Result(lastingId, "a", "captions", 0, {"操作完成"}, {}));
    site.agent().stop();
    // The broker sends a session's queue in order: the brief one would have come first.
    QCOMPARE(site.watcher().on("captionpub/v1/sites/a/result/" + briefId), QList<QByteArray>());
    // An agent that had received the command late would have answered and logged it as expired. No
    // trace of the id shows it was dropped before reaching the agent.
    QVERIFY2(!site.agent().log().contains(briefId), qPrintable(site.agent().log()));
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"captions", "off"})));
}

QTEST_GUILESS_MAIN(CommandExpiryTest)
#include "test_command_expiry.moc"
