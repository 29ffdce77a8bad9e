// captionctl agent and captionctl publish end to end: a broker of the test's
// own with passwords and an ACL, agents on their own captionsim each, the
// frames the devices heard and the results the desk got.

#include "ctl/arguments.h"
#include "mqtt/broker_options.h"
#include "mqtt/remote_command.h"
#include "mqtt/topics.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSerialPort>

using namespace testing;

namespace {

const QString kDesk = QStringLiteral("desk");

QStringList PublishArgs(const BrokerRig &broker, const QStringList &rest)
{
    return QStringList{"publish", "--broker", broker.url(), "--user", "desk"} + rest;
}

// The frames a local dry run writes for the words, as hex without spaces.
QStringList DryRunFrames(const QStringList &words)
{
    QTemporaryDir home;
    const CtlRun run = Ctl(QStringList{"--home", home.path(), "--dry-run"} + words, QString());
    QStringList frames;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        frames.append(line.section(QStringLiteral("  # "), 0, 0).remove(QLatin1Char(' ')));
    return frames;
}

// What the device heard is the dry run's bytes: each frame's header starts
// them and its length is theirs.
bool SameFrames(const QList<QJsonObject> &heard, const QStringList &expected)
{
    if (heard.size() != expected.size()) {
        qWarning("%d frames heard, %d expected", int(heard.size()), int(expected.size()));
        return false;
    }
    for (int i = 0; i < heard.size(); ++i) {
        const QString header = heard[i].value("header").toString().remove(QLatin1Char(' '));
        if (!expected[i].startsWith(header) || heard[i].value("length").toInt() * 2 != expected[i].size()) {
            qWarning("frame %d: %s (%d bytes) is not %s", i, qPrintable(header), heard[i].value("length").toInt(),
                     qPrintable(expected[i]));
            return false;
        }
    }
    return true;
}

QJsonObject Result(const QString &id, const QString &site, const QString &command, int status,
                   const QStringList &messages, const QStringList &lines)
{
    return QJsonObject{{"id", id.isEmpty() ? QJsonValue() : QJsonValue(id)}, {"site", site}, {"command", command},
                       {"status", status}, {"ok", status == 0}, {"messages", QJsonArray::fromStringList(messages)},
                       {"lines", QJsonArray::fromStringList(lines)}};
}

QList<QJsonObject> JsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return objects;
}

} // namespace

class SiteAgentsTest : public QObject {
    Q_OBJECT
private slots:
    void captionToAllSitesAndToOne();
    void commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack_data();
    void commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack();
    void brokerRestartBetweenTwoCommands();
    void siteCannotCommandAnotherSite();
    void portHeldByTheWindow();
    void stopRequestLetsTheCommandsReceivedFinish();
    void badPayloadsGetErrorResults_data();
    void badPayloadsGetErrorResults();
    void badPayloadsReachNoLine();
    void tlsWithTheBrokersCa();
    void wrongPasswordIsAPortFault();
    void brokerCommandLineRefusals_data();
    void brokerCommandLineRefusals();
    void publishRefusesTheLineOptions_data();
    void publishRefusesTheLineOptions();

private:
    // The bad-payload rows share one site.
    std::unique_ptr<BrokerRig> sharedBroker_;
    std::unique_ptr<SimProcess> sharedSim_;
    std::unique_ptr<QTemporaryDir> sharedHome_;
    std::unique_ptr<AgentProcess> sharedAgent_;
    std::unique_ptr<Watcher> sharedWatcher_;
};

void SiteAgentsTest::captionToAllSitesAndToOne()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess simA({"-a", "1"});
    SimProcess simB({"-a", "1"});
    QVERIFY(simA.ok() && simB.ok());
    QTemporaryDir homeA, homeB;
    Watcher watcher(broker);
    AgentProcess a(broker, "a", simA.pty(), homeA.path());
    AgentProcess b(broker, "b", simB.pty(), homeB.path());
    a.start();
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(watcher.state("a") == "online" && watcher.state("b") == "online", 20000);
    QCOMPARE(watcher.status("a"), (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", simA.pty()}, {"baud", 115200}}));

    const CtlRun all = Ctl(PublishArgs(broker, {"--all", "--json", "send", "scroll", "欢迎光临"}), BrokerRig::password(kDesk));
    QVERIFY2(all.status == 0, qPrintable(all.err + a.log() + b.log()));
    const QList<QJsonObject> results = JsonLines(all.out);
    QCOMPARE(results.size(), 2);
    const QString id = results[0].value("id").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(results[0], Result(id, "a", "send", 0, {"操作完成"}, {}));
    QCOMPARE(results[1], Result(id, "b", "send", 0, {"操作完成"}, {}));

    const CtlRun one = Ctl(PublishArgs(broker, {"--site", "b", "send", "scroll", "只给乙站"}), BrokerRig::password(kDesk));
    QCOMPARE(one.status, 0);
    QCOMPARE(one.out, QStringLiteral("b 0 操作完成\n"));

    // A scan: one device of two; its lines are the result's data.
    const CtlRun scan = Ctl(PublishArgs(broker, {"--site", "a", "scan", "1-2"}), BrokerRig::password(kDesk));
    QCOMPARE(scan.status, 5);
    QCOMPARE(scan.out, QStringLiteral("a 5\n  1 connected\n  2 missing\n"));

    // The caption information as a local run on the same line prints it.
    const CtlRun info = Ctl(PublishArgs(broker, {"--site", "a", "--json", "--to", "1", "info"}), BrokerRig::password(kDesk));
    QCOMPARE(info.status, 0);
    QTemporaryDir localHome;
    const CtlRun local = Ctl({"--home", localHome.path(), "--port", simA.pty(), "--to", "1", "info"}, QString());
    QCOMPARE(local.status, 0);
    QVERIFY(local.out.contains(QStringLiteral("欢迎光临")));
    const QJsonObject infoResult = JsonLines(info.out).value(0);
    QCOMPARE(infoResult.value("lines").toArray(),
             QJsonArray::fromStringList(local.out.chopped(1).split(QLatin1Char('\n'))));
    QCOMPARE(infoResult.value("status").toInt(), 0);

    a.stop();
    b.stop();
    const QList<QJsonObject> heardA = SimLinesOfType(simA.finish(), "frame");
    const QList<QJsonObject> heardB = SimLinesOfType(simB.finish(), "frame");
    QVERIFY(SameFrames(heardA.mid(0, 1), DryRunFrames({"send", "scroll", "欢迎光临"})));
    QStringList commands;
    for (const QJsonObject &frame : heardA.mid(1))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    QCOMPARE(commands, (QStringList{"0x16@1", "0x16@2", "0x84@1", "0x84@1"}));
    QVERIFY(SameFrames(heardB, DryRunFrames({"send", "scroll", "欢迎光临"}) + DryRunFrames({"send", "scroll", "只给乙站"})));
    // The text the devices decoded, beyond the header.
    QCOMPARE(heardA[0].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎光临"));
    QCOMPARE(heardB[0].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎光临"));
    QCOMPARE(heardB[1].value("fields").toObject().value("text").toString(), QStringLiteral("只给乙站"));
    // Stopped by the service manager: offline, with the last command.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);
    QCOMPARE(watcher.status("a").value("lastCommand").toObject().value("command").toString(), QStringLiteral("info"));
}

void SiteAgentsTest::commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("stopped by the service manager") << false;
    // No goodbye: the broker's last will says offline.
    QTest::newRow("killed") << true;
}

void SiteAgentsTest::commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack()
{
    QFETCH(bool, killed);
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);
    if (killed)
        agent.kill();
    else
        agent.stop();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);
    QCOMPARE(watcher.status("a"), (QJsonObject{{"site", "a"}, {"state", "offline"}, {"port", sim.pty()}, {"baud", 115200}}));

    // Nobody there: no answer in time, but the broker keeps the command.
    const CtlRun sent = Ctl(PublishArgs(broker, {"--site", "a", "--wait", "0.2", "--json", "captions", "off"}),
                            BrokerRig::password(kDesk));
    QCOMPARE(sent.status, 5);
    const QJsonObject missing = JsonLines(sent.out).value(0);
    const QString id = missing.value("id").toString();
    QCOMPARE(missing, (QJsonObject{{"id", id}, {"site", "a"}, {"answered", false}}));

    agent.start();
    const QString topic = "captionpub/v1/sites/a/result/" + id;
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on(topic).size(), 1, 20000);
    QCOMPARE(Json(watcher.on(topic)[0]), Result(id, "a", "captions", 0, {"操作完成"}, {}));

    // The same id delivered again is answered from the agent's file, not run.
    const QByteArray again = QJsonDocument(QJsonObject{{"id", id}, {"args", QJsonArray{"captions", "off"}}}).toJson();
    watcher.publish("captionpub/v1/sites/a/cmd", again);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on(topic).size(), 2, 20000);
    QCOMPARE(watcher.on(topic)[1], watcher.on(topic)[0]);
    agent.stop();
    QCOMPARE(agent.log().count(QStringLiteral("已执行过")), 1);
    QVERIFY(SameFrames(SimLinesOfType(sim.finish(), "frame"), DryRunFrames({"captions", "off"})));
    // One line per id in the file.
    QFile ran(QDir(home.path()).filePath("savefiles/mqtt-ran-a.txt"));
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll(), watcher.on(topic)[0]);
}

void SiteAgentsTest::brokerRestartBetweenTwoCommands()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);
    const CtlRun first = Ctl(PublishArgs(broker, {"--site", "a", "send", "scroll", "第一条"}), BrokerRig::password(kDesk));
    QCOMPARE(first.out, QStringLiteral("a 0 操作完成\n"));

    broker.stop();
    QVERIFY(broker.start());
    // The agent is still on its way back: the second command waits in its
    // session, which the broker kept on disk.
    const CtlRun second = Ctl(PublishArgs(broker, {"--site", "a", "--wait", "30", "send", "scroll", "第二条"}),
                              BrokerRig::password(kDesk));
    QCOMPARE(second.out, QStringLiteral("a 0 操作完成\n"));
    QCOMPARE(second.status, 0);
    agent.stop();
    const QString log = agent.log();
    QCOMPARE(log.count(QStringLiteral("在线")), 2);
    QVERIFY2(log.contains(QStringLiteral("与消息代理的连接中断（连接中断），稍后重连")), qPrintable(log));
    QVERIFY(SameFrames(SimLinesOfType(sim.finish(), "frame"),
                       DryRunFrames({"send", "scroll", "第一条"}) + DryRunFrames({"send", "scroll", "第二条"})));
}

void SiteAgentsTest::siteCannotCommandAnotherSite()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess simB({"-a", "1"});
    QVERIFY(simB.ok());
    QTemporaryDir home;
    Watcher desk(broker);
    Watcher siteA(broker, "a");
    AgentProcess b(broker, "b", simB.pty(), home.path());
    b.start();
    QTRY_COMPARE_WITH_TIMEOUT(desk.state("b"), QStringLiteral("online"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(siteA.client().isConnected(), 10000);

    const QByteArray command = R"({"id":"from-a","args":["captions","off"]})";
    for (const QString &topic : {QStringLiteral("captionpub/v1/sites/b/cmd"), QStringLiteral("captionpub/v1/all/cmd")}) {
        const int mid = siteA.publish(topic, command);
        QVERIFY(mid >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(siteA.reason(mid), 135, 10000);   // not authorized
    }
    // Nor can it claim another site's results or status.
    const int forged = siteA.publish("captionpub/v1/sites/b/status", R"({"site":"b","state":"offline"})");
    QTRY_COMPARE_WITH_TIMEOUT(siteA.reason(forged), 135, 10000);

    // publish with a site's credentials: the broker refuses the command.
    const CtlRun asA = Ctl({"publish", "--broker", broker.url(), "--user", "a", "--site", "b", "captions", "off"},
                           BrokerRig::password("a"));
    QCOMPARE(asA.status, 4);
    QCOMPARE(asA.err, QStringLiteral("消息代理拒绝了命令：无权发布到该主题\n"));

    const CtlRun fromDesk = Ctl(PublishArgs(broker, {"--site", "b", "captions", "on"}), BrokerRig::password(kDesk));
    QCOMPARE(fromDesk.out, QStringLiteral("b 0 操作完成\n"));
    QCOMPARE(desk.on("captionpub/v1/sites/b/result/from-a"), QList<QByteArray>());
    QCOMPARE(desk.state("b"), QStringLiteral("online"));
    b.stop();
    QVERIFY(SameFrames(SimLinesOfType(simB.finish(), "frame"), DryRunFrames({"captions", "on"})));
}

void SiteAgentsTest::portHeldByTheWindow()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);

    // captionpub has the line open, as the window keeps it.
    QSerialPort window(sim.pty());
    QVERIFY(window.open(QIODevice::ReadWrite));
    const CtlRun held = Ctl(PublishArgs(broker, {"--site", "a", "--json", "captions", "off"}), BrokerRig::password(kDesk));
    QCOMPARE(held.status, 5);
    // The link's port fault, as a local run on the held port reports it.
    QTemporaryDir localHome;
    const CtlRun local = Ctl({"--home", localHome.path(), "--port", sim.pty(), "captions", "off"}, QString());
    QCOMPARE(local.status, 4);
    QVERIFY2(local.err.contains(QStringLiteral("已被其它程序占用")), qPrintable(local.err));
    const QJsonObject result = JsonLines(held.out).value(0);
    QCOMPARE(result, Result(result.value("id").toString(), "a", "captions", 4,
                            local.err.chopped(1).split(QLatin1Char('\n')), {}));

    // The window lets go: the next command goes to the line.
    window.close();
    const CtlRun free = Ctl(PublishArgs(broker, {"--site", "a", "captions", "off"}), BrokerRig::password(kDesk));
    QCOMPARE(free.out, QStringLiteral("a 0 操作完成\n"));
    agent.stop();
    QVERIFY(SameFrames(SimLinesOfType(sim.finish(), "frame"), DryRunFrames({"captions", "off"})));
}

void SiteAgentsTest::stopRequestLetsTheCommandsReceivedFinish()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);

    // A scan of addresses where nobody answers waits for each of them; a
    // second command comes behind it.
    watcher.publish("captionpub/v1/sites/a/cmd", R"({"id":"slow","args":["scan","2-5"]})");
    watcher.publish("captionpub/v1/sites/a/cmd", R"({"id":"next","args":["captions","off"]})");
    const QString traffic = QDir(home.path()).filePath("savefiles/log/traffic.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(traffic).size() > 0, 20000);
    // Stopped while the scan is on the line.
    agent.stop();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/slow").value(0)).value("lines").toArray(),
             (QJsonArray{"2 missing", "3 missing", "4 missing", "5 missing"}));
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/next").value(0)),
             Result("next", "a", "captions", 0, {"操作完成"}, {}));
    QStringList commands;
    for (const QJsonObject &frame : SimLinesOfType(sim.finish(), "frame"))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    QCOMPARE(commands, (QStringList{"0x16@2", "0x16@3", "0x16@4", "0x16@5", "0x19@255"}));
}

void SiteAgentsTest::badPayloadsGetErrorResults_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("{\"id\": \"x\", ") << QString() << QString() << 2 << mqtt::kNotJsonText;
    QTest::newRow("an array") << QByteArray("[\"send\"]") << QString() << QString() << 2 << mqtt::kNotJsonText;
    QTest::newRow("no id") << QByteArray(R"({"args":["captions","off"]})") << QString() << QString() << 2
                           << mqtt::kBadIdText;
    QTest::newRow("id with a slash") << QByteArray(R"({"id":"a/b","args":["captions","off"]})") << QString()
                                     << QString() << 2 << mqtt::kBadIdText;
    QTest::newRow("args not words") << QByteArray(R"({"id":"n1","args":["--to",5,"restart"]})") << "n1" << QString()
                                    << 2 << mqtt::kBadArgsText;
    QTest::newRow("unknown command") << QByteArray(R"({"id":"u1","args":["explode"]})") << "u1" << QString() << 2
                                     << QStringLiteral("未知的命令：explode");
    QTest::newRow("another port") << QByteArray(R"({"id":"p1","args":["--port","/dev/ttyS0","captions","off"]})")
                                  << "p1" << QString() << 2 << mqtt::kRefusedOptionText.arg("--port");
    QTest::newRow("a dry run") << QByteArray(R"({"id":"d1","args":["--dry-run","captions","off"]})") << "d1"
                               << QString() << 2 << mqtt::kRefusedOptionText.arg("--dry-run");
    QTest::newRow("another folder") << QByteArray(R"({"id":"h1","args":["captions","off","--home=/tmp"]})") << "h1"
                                    << QString() << 2 << mqtt::kRefusedOptionText.arg("--home");
    QTest::newRow("the command's own check")
        << QByteArray(R"({"id":"c1","args":["send","bounce","x"]})") << "c1" << "send" << 2
        << QStringLiteral("send 之后应为 scroll 或 static：bounce");
    QByteArray large = R"({"id":"big","args":["send","scroll",")" + QByteArray(70000, 'x') + "\"]}";
    QTest::newRow("too large") << large << QString() << QString() << 3 << mqtt::kTooLargeText.arg(65536);
}

void SiteAgentsTest::badPayloadsGetErrorResults()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, id);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (!sharedBroker_) {
        sharedBroker_ = std::make_unique<BrokerRig>();
        QVERIFY(sharedBroker_->ok());
        sharedSim_ = std::make_unique<SimProcess>(QStringList{"-a", "1"});
        QVERIFY(sharedSim_->ok());
        sharedHome_ = std::make_unique<QTemporaryDir>();
        sharedWatcher_ = std::make_unique<Watcher>(*sharedBroker_);
        sharedAgent_ = std::make_unique<AgentProcess>(*sharedBroker_, "a", sharedSim_->pty(), sharedHome_->path());
        sharedAgent_->start();
        QTRY_COMPARE_WITH_TIMEOUT(sharedWatcher_->state("a"), QStringLiteral("online"), 20000);
    }
    Watcher &watcher = *sharedWatcher_;
    const QString topic = "captionpub/v1/sites/a/result/" + (id.isEmpty() ? QStringLiteral("-") : id);
    const qsizetype before = watcher.on(topic).size();
    watcher.publish("captionpub/v1/sites/a/cmd", payload);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on(topic).size(), before + 1, 20000);
    QCOMPARE(Json(watcher.on(topic).last()), Result(id, "a", command, status, {message}, {}));
    QVERIFY(sharedAgent_->running());
}

void SiteAgentsTest::badPayloadsReachNoLine()
{
    QVERIFY(sharedAgent_);
    // Still listening after all of them.
    const CtlRun good = Ctl(PublishArgs(*sharedBroker_, {"--site", "a", "restart"}), BrokerRig::password(kDesk));
    QCOMPARE(good.out, QStringLiteral("a 0 操作完成\n"));
    sharedAgent_->stop();
    QVERIFY(SameFrames(SimLinesOfType(sharedSim_->finish(), "frame"), DryRunFrames({"restart"})));
    sharedWatcher_.reset();
    sharedAgent_.reset();
    sharedBroker_.reset();
}

void SiteAgentsTest::tlsWithTheBrokersCa()
{
    BrokerRig broker(true);
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.setArguments({"agent", "--broker", broker.tlsUrl(), "--cafile", broker.path("ca.crt"), "--site", "a",
                        "--user", "a", "--password-file", broker.passwordFile("a"), "--port", sim.pty(), "--home",
                        home.path()});
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);
    const CtlRun run = Ctl({"publish", "--broker", broker.tlsUrl(), "--cafile", broker.path("ca.crt"), "--user", "desk",
                            "--site", "a", "display", "endless"},
                           BrokerRig::password(kDesk));
    QCOMPARE(run.out, QStringLiteral("a 0 操作完成\n"));
    QCOMPARE(run.status, 0);
    // Without the CA the broker's certificate is not trusted.
    const CtlRun untrusted = Ctl({"publish", "--broker", broker.tlsUrl(), "--cafile", broker.path("server.crt"),
                                  "--user", "desk", "--site", "a", "display", "endless"},
                                 BrokerRig::password(kDesk));
    QCOMPARE(untrusted.status, 4);
    QVERIFY2(untrusted.err.startsWith(QStringLiteral("无法连接消息代理 127.0.0.1:")), qPrintable(untrusted.err));
    agent.stop();
    QVERIFY(SameFrames(SimLinesOfType(sim.finish(), "frame"), DryRunFrames({"display", "endless"})));
}

void SiteAgentsTest::wrongPasswordIsAPortFault()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    const CtlRun run = Ctl(PublishArgs(broker, {"--all", "captions", "off"}), QStringLiteral("wrong"));
    QCOMPARE(run.status, 4);
    QCOMPARE(run.err, QStringLiteral("无法连接消息代理 127.0.0.1:%1：用户名或密码错误，或该用户无权连接\n").arg(broker.port()));
    QCOMPARE(run.out, QString());
}

void SiteAgentsTest::brokerCommandLineRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    const QString broker = "mqtt://127.0.0.1:1";
    QTest::newRow("agent without a broker") << QStringList{"agent", "--site", "a"}
                                            << QStringLiteral("缺少 --broker mqtt://主机:端口\n");
    QTest::newRow("agent, broker of another scheme")
        << QStringList{"agent", "--broker", "http://127.0.0.1:1", "--site", "a"}
        << mqtt::kBrokerUrlText.arg("http://127.0.0.1:1") + "\n";
    QTest::newRow("agent, site with a slash") << QStringList{"agent", "--broker", broker, "--site", "a/b"}
                                              << mqtt::kSiteNameText.arg("a/b") + "\n";
    QTest::newRow("agent, rate unknown") << QStringList{"agent", "--broker", broker, "--site", "a", "--baud", "300"}
                                         << ctl::kBaudRatesText + "\n";
    QTest::newRow("agent, password on the command line")
        << QStringList{"agent", "--broker", broker, "--site", "a", "--password", "secret"}
        << QStringLiteral("未知的选项：--password\n");
    QTest::newRow("agent, password file missing")
        << QStringList{"agent", "--broker", broker, "--site", "a", "--password-file", "/nonexistent/pass"}
        << mqtt::kPasswordFileText.arg("/nonexistent/pass") + "\n";
    QTest::newRow("certificate without its key")
        << QStringList{"sites", "--broker", "mqtts://127.0.0.1:1", "--cafile", "ca.crt", "--cert", "c.crt"}
        << QStringLiteral("--cert 和 --key 要一起给出\n");
    QTest::newRow("TLS without a CA") << QStringList{"sites", "--broker", "mqtts://127.0.0.1:1"}
                                      << QStringLiteral("mqtts:// 需要 --cafile 给出签发代理证书的 CA\n");
    QTest::newRow("CA for a plain connection") << QStringList{"sites", "--broker", broker, "--cafile", "ca.crt"}
                                               << QStringLiteral("--cafile、--cert 和 --key 只用于 mqtts://\n");
    QTest::newRow("publish to no site") << QStringList{"publish", "--broker", broker, "captions", "off"}
                                        << QStringLiteral("--site NAME 和 --all 要选一个\n");
    QTest::newRow("publish to one site and all")
        << QStringList{"publish", "--broker", broker, "--site", "a", "--all", "captions", "off"}
        << QStringLiteral("--site NAME 和 --all 要选一个\n");
    QTest::newRow("publish, wait of nothing") << QStringList{"publish", "--broker", broker, "--all", "--wait", "0", "restart"}
                                              << QStringLiteral("--wait 应为大于 0、不超过 86400 的秒数：0\n");
}

void SiteAgentsTest::brokerCommandLineRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    const CtlRun run = Ctl(args, QString());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, QString());
}

void SiteAgentsTest::publishRefusesTheLineOptions_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("err");
    QTest::newRow("port") << QStringList{"--port", "COM2", "captions", "off"}
                          << mqtt::kRefusedOptionText.arg("--port") + "\n";
    QTest::newRow("baud") << QStringList{"captions", "off", "--baud=9600"} << mqtt::kRefusedOptionText.arg("--baud") + "\n";
    QTest::newRow("unknown command") << QStringList{"explode"} << QStringLiteral("未知的命令：explode\n");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("缺少要发布的命令；captionctl publish --help\n");
}

void SiteAgentsTest::publishRefusesTheLineOptions()
{
    QFETCH(QStringList, words);
    QFETCH(QString, err);
    // Refused before any connection: no broker is there.
    const CtlRun run = Ctl(QStringList{"publish", "--broker", "mqtt://127.0.0.1:1", "--all"} + words, QString());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, err);
}

QTEST_GUILESS_MAIN(SiteAgentsTest)
#include "test_site_agents.moc"
