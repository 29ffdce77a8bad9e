// captionctl agent and captionctl publish end to end: a broker of the test's
// own with passwords and an ACL, agents on their own captionsim each, the
// frames the devices heard and the results the desk got.

#include "mqtt/pending_commands.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace testing;

class SiteAgentsTest : public QObject {
    Q_OBJECT
private slots:
    void captionToAllSitesAndToOne();
    void commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack_data();
    void commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack();
    void brokerRestartBetweenTwoCommands();
    void siteCannotCommandAnotherSite();
    void stopRequestLetsTheCommandsReceivedFinish();
    void killedWithCommandsWaitingRunsThemOnceWhenBack();
    void commandPastTheFullPendingFileIsRefused();
    void tlsWithTheBrokersCa();
    void wrongPasswordIsAPortFault();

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

namespace {

// The file's bytes; empty when there is none.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void SiteAgentsTest::killedWithCommandsWaitingRunsThemOnceWhenBack()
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

    // A scan of addresses where nobody answers, two commands behind it.
    const QByteArray slow = R"({"id":"slow","args":["scan","2-7"]})";
    const QByteArray first = R"({"id":"q1","args":["send","scroll","排队的第一条"]})";
    const QByteArray second = R"({"id":"q2","args":["captions","off"]})";
    for (const QByteArray &payload : {slow, first, second})
        watcher.publish("captionpub/v1/sites/a/cmd", payload);
    const QString pending = QDir(home.path()).filePath("savefiles/mqtt-pending-a.txt");
    // Each with its checksum, in the order they came.
    const QByteArray allThree = "3adb " + slow.toBase64() + "\r\nc011 " + first.toBase64() + "\r\n2d83 "
        + second.toBase64() + "\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(FileBytes(pending), allThree, 20000);
    const QString traffic = QDir(home.path()).filePath("savefiles/log/traffic.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(traffic).size() > 0, 20000);
    // Killed while the scan is on the line: no goodbye, nothing answered.
    agent.kill();
    QCOMPARE(FileBytes(pending), allThree);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("offline"), 10000);
    for (const char *id : {"slow", "q1", "q2"})
        QCOMPARE(watcher.on(QStringLiteral("captionpub/v1/sites/a/result/") + id), QList<QByteArray>());

    // Back: the scan cut midway runs again, then the two behind it, once.
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/q2").size(), 1, 30000);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/slow").value(0)).value("lines").toArray(),
             (QJsonArray{"2 missing", "3 missing", "4 missing", "5 missing", "6 missing", "7 missing"}));
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/q1").value(0)),
             Result("q1", "a", "send", 0, {"操作完成"}, {}));
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/q2").value(0)),
             Result("q2", "a", "captions", 0, {"操作完成"}, {}));
    QVERIFY(!QFile::exists(pending));

    // Delivered again after the restart: the stored result, not the line.
    watcher.publish("captionpub/v1/sites/a/cmd", first);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/q1").size(), 2, 20000);
    QCOMPARE(watcher.on("captionpub/v1/sites/a/result/q1")[1], watcher.on("captionpub/v1/sites/a/result/q1")[0]);
    agent.stop();
    const QString log = agent.log();
    QVERIFY2(log.contains(QStringLiteral("上次收到而未执行完的命令 3 条，先执行\n")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("命令 q1 已执行过，重发上次的结果")), 1);
    QCOMPARE(log.count(QStringLiteral("命令 q1：send，退出状态 0")), 1);
    QCOMPARE(log.count(QStringLiteral("命令 q2：captions，退出状态 0")), 1);
    QCOMPARE(log.count(QStringLiteral("命令 slow：scan，退出状态 5")), 1);
    QVERIFY(!QFile::exists(pending));

    // On the line: the part of the scan before the kill, the whole scan, the
    // caption and the captions off, each once.
    const QList<QJsonObject> heard = SimLinesOfType(sim.finish(), "frame");
    QVERIFY(heard.size() > 2 + 6);
    const QList<QJsonObject> probes = heard.mid(0, heard.size() - 2);
    QStringList addresses;
    for (const QJsonObject &frame : probes) {
        QCOMPARE(frame.value("cmd").toString(), QStringLiteral("0x16"));
        addresses.append(QString::number(frame.value("addr").toInt()));
    }
    const QStringList whole{"2", "3", "4", "5", "6", "7"};
    const QStringList cut = addresses.mid(0, addresses.size() - 6);
    QVERIFY2(!cut.isEmpty() && cut.size() < 6 && whole.mid(0, cut.size()) == cut, qPrintable(addresses.join(' ')));
    QCOMPARE(addresses.mid(cut.size()), whole);
    QVERIFY(SameFrames(heard.mid(heard.size() - 2),
                       DryRunFrames({"send", "scroll", "排队的第一条"}) + DryRunFrames({"captions", "off"})));
    QCOMPARE(heard[heard.size() - 2].value("fields").toObject().value("text").toString(), QStringLiteral("排队的第一条"));
}

void SiteAgentsTest::commandPastTheFullPendingFileIsRefused()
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

    // Behind a scan: payloads past the limit (kept one byte past it), as many
    // as fill the file but one; then a command of the largest size allowed,
    // which no longer fits beside the scan.
    watcher.publish("captionpub/v1/sites/a/cmd", R"({"id":"slow","args":["scan","2-5"]})");
    const QByteArray huge(mqtt::kMaxPayloadBytes + 10, ' ');
    for (int i = 1; i < mqtt::PendingCommands::kMaxFullPayloads; ++i)
        watcher.publish("captionpub/v1/sites/a/cmd", huge);
    QByteArray over = R"({"id":"over","args":["captions","off"],"note":""})";
    over.insert(over.size() - 2, QByteArray(mqtt::kMaxPayloadBytes - over.size(), 'x'));
    QCOMPARE(over.size(), mqtt::kMaxPayloadBytes);
    watcher.publish("captionpub/v1/sites/a/cmd", over);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/over").size(), 1, 20000);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/over")[0]),
             Result("over", "a", {}, 3, {"站点代理待执行的命令已超过 699128 字节，未执行"}, {}));
    QCOMPARE(watcher.on("captionpub/v1/sites/a/result/-").size(), mqtt::PendingCommands::kMaxFullPayloads - 1);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/-")[0]),
             Result({}, "a", {}, 3, {"命令超过 65536 字节，未执行"}, {}));
    QVERIFY(!QFile::exists(QDir(home.path()).filePath("savefiles/mqtt-pending-a.txt")));

    // Not kept as ran: sent again once there is room, it runs.
    watcher.publish("captionpub/v1/sites/a/cmd", over);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/over").size(), 2, 20000);
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/over")[1]), Result("over", "a", "captions", 0, {"操作完成"}, {}));
    agent.stop();
    QStringList commands;
    for (const QJsonObject &frame : SimLinesOfType(sim.finish(), "frame"))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    QCOMPARE(commands, (QStringList{"0x16@2", "0x16@3", "0x16@4", "0x16@5", "0x19@255"}));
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

QTEST_GUILESS_MAIN(SiteAgentsTest)
#include "test_site_agents.moc"
