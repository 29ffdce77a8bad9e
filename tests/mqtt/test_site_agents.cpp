// captionctl agent and captionctl publish end to end: a broker of the test's
// own with passwords and an ACL, agents on their own captionsim each, the
// frames the devices heard and the results the desk got.

#include "mqtt/pending_commands.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

using namespace testing;

namespace {

// captionctl run in a folder of the desk's: a relative path names a file
// there, and none on the site.
CtlRun CtlIn(const QString &folder, const QStringList &args)
{
    QProcess process;
    // The password goes in by the environment and not on the command line; the rest of the
    // environment is inherited, so the program finds its libraries and locale as usual.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAPTIONCTL_MQTT_PASSWORD"), BrokerRig::password(kDesk));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(CtlProgram(), args);
    // A run that takes over a minute, or never starts, comes back as a default CtlRun; a process
    // still running is then killed when the QProcess goes out of scope.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Each test builds its own broker rig, so no session, file or frame carries over from one to the
// next. The usual order is: bring the sites up, publish from the desk, stop the agent, then call
// finish() on the simulator and compare what it heard with the frames a local dry run prints. A
// slot ending in _data supplies the rows for the test of the same name.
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
    void filesFromTheDeskReachTheLine();
    void tlsWithTheBrokersCa();
    void wrongPasswordIsAPortFault();
    void lineOptionsBeforeTheCommandWord_data();
    void lineOptionsBeforeTheCommandWord();

};

// One command to all the sites must give one result per site under a shared id, and a command to
// one site must leave the other's line silent. The frames heard at the end prove both.
void SiteAgentsTest::captionToAllSitesAndToOne()
{
    Sites sites({"a", "b"});
    QVERIFY(sites.up());
    // The whole object is compared, so a status that gained a key, such as lastCommand before
    // anything has run, would fail here.
    QCOMPARE(sites.watcher().status("a"), (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", sites.sim("a").pty()}, {"baud", 115200}}));

    const CtlRun all = Ctl(PublishArgs(sites.broker, {"--all", "--json", "send", "scroll", "欢迎光临"}), BrokerRig::password(kDesk));
    QVERIFY2(all.status == 0, qPrintable(all.err + sites.agent("a").log() + sites.agent("b").log()));
    const QList<QJsonObject> results = JsonLines(all.out);
    QCOMPARE(results.size(), 2);
    // The id is made anew for each publish, so it is read from the first result and then required
    // in the second: both sites answer the same command.
    const QString id = results[0].value("id").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(results[0], Result(id, "a", "send", 0, {"操作完成"}, {}));
    QCOMPARE(results[1], Result(id, "b", "send", 0, {"操作完成"}, {}));

    const CtlRun one = Ctl(PublishArgs(sites.broker, {"--site", "b", "send", "scroll", "只给乙站"}), BrokerRig::password(kDesk));
    QCOMPARE(one.status, 0);
    QCOMPARE(one.out, QStringLiteral("b 0 操作完成\n"));

    // A scan: one device of two; its lines are the result's data.
    const CtlRun scan = Ctl(PublishArgs(sites.broker, {"--site", "a", "scan", "1-2"}), BrokerRig::password(kDesk));
    // One address missing is enough for a status of 5, although the other answered; the text
    // output shows that status after the site and indents the data lines under it.
    QCOMPARE(scan.status, 5);
    QCOMPARE(scan.out, QStringLiteral("a 5\n  1 connected\n  2 missing\n"));

    // The caption information as a local run on the same line prints it.
    const CtlRun info = Ctl(PublishArgs(sites.broker, {"--site", "a", "--json", "--to", "1", "info"}), BrokerRig::password(kDesk));
    QCOMPARE(info.status, 0);
    QTemporaryDir localHome;
    // This run uses the same simulated line directly, with no broker, while the agent is up. It
    // adds a frame of its own, which the list of commands below has to count.
    const CtlRun local = Ctl({"--home", localHome.path(), "--port", sites.sim("a").pty(), "--to", "1", "info"}, QString());
    QCOMPARE(local.status, 0);
    QVERIFY(local.out.contains(QStringLiteral("欢迎光临")));
    const QJsonObject infoResult = JsonLines(info.out).value(0);
    // The output ends with a newline; without chopped(1) the split would give an empty last
    // element that the result's array does not have.
    QCOMPARE(infoResult.value("lines").toArray(),
             QJsonArray::fromStringList(local.out.chopped(1).split(QLatin1Char('\n'))));
    QCOMPARE(infoResult.value("status").toInt(), 0);

    // The agents are stopped before finish() collects the simulator's lines, so nothing more can
    // be sent while the frames are being counted.
    sites.agent("a").stop();
    sites.agent("b").stop();
    const QList<QJsonObject> heardA = SimLinesOfType(sites.sim("a").finish(), "frame");
    const QList<QJsonObject> heardB = SimLinesOfType(sites.sim("b").finish(), "frame");
    QVERIFY(SameFrames(heardA.mid(0, 1), DryRunFrames({"send", "scroll", "欢迎光临"})));
    QStringList commands;
    for (const QJsonObject &frame : heardA.mid(1))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    // After the caption come the two probes of the scan, then 0x84 twice: once for the info sent
    // through the broker and once for the local run.
    QCOMPARE(commands, (QStringList{"0x16@1", "0x16@2", "0x84@1", "0x84@1"}));
    // Site b heard the caption for all and its own, and nothing of the scan and info meant for a.
    QVERIFY(SameFrames(heardB, DryRunFrames({"send", "scroll", "欢迎光临"}) + DryRunFrames({"send", "scroll", "只给乙站"})));
    // The text the devices decoded, beyond the header.
    QCOMPARE(heardA[0].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎光临"));
    QCOMPARE(heardB[0].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎光临"));
    QCOMPARE(heardB[1].value("fields").toObject().value("text").toString(), QStringLiteral("只给乙站"));
    // Stopped by the service manager: offline, with the last command.
    QTRY_COMPARE_WITH_TIMEOUT(sites.watcher().state("a"), QStringLiteral("offline"), 10000);
    // The local info run did not pass through the agent, so the last command here is the one
    // published.
    QCOMPARE(sites.watcher().status("a").value("lastCommand").toObject().value("command").toString(), QStringLiteral("info"));
}

void SiteAgentsTest::commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("stopped by the service manager") << false;
    // No goodbye: the broker's last will says offline.
    QTest::newRow("killed") << true;
}

// A command published while the agent is away must wait at the broker, run once on its return, and
// be answered from the agent's record if it is delivered a second time.
void SiteAgentsTest::commandWhileTheAgentIsStoppedRunsOnceWhenItIsBack()
{
    QFETCH(bool, killed);
    Sites site;
    QVERIFY(site.up());
    if (killed)
        site.agent().kill();
    else
        site.agent().stop();
    // Offline has to be seen before publishing, or the agent might still take the command and
    // answer it within the short wait.
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("offline"), 10000);
    QCOMPARE(site.watcher().status("a"), (QJsonObject{{"site", "a"}, {"state", "offline"}, {"port", site.sim().pty()}, {"baud", 115200}}));

    // Nobody there: no answer in time, but the broker keeps the command.
    const CtlRun sent = Ctl(PublishArgs(site.broker, {"--site", "a", "--wait", "0.2", "--json", "captions", "off"}),
                            BrokerRig::password(kDesk));
    QCOMPARE(sent.status, 5);
    const QJsonObject missing = JsonLines(sent.out).value(0);
    // The entry for a site that gave no answer still carries the command's id, which is the only
    // way to know the topic its late result will come on.
    const QString id = missing.value("id").toString();
    QCOMPARE(missing, (QJsonObject{{"id", id}, {"site", "a"}, {"answered", false}}));

    site.agent().start();
    const QString topic = "captionpub/v1/sites/a/result/" + id;
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 1, 20000);
    QCOMPARE(Json(site.watcher().on(topic)[0]), Result(id, "a", "captions", 0, {"操作完成"}, {}));

    // The same id delivered again is answered from the agent's file, not run.
    const QByteArray again = QJsonDocument(QJsonObject{{"id", id}, {"args", QJsonArray{"captions", "off"}}}).toJson();
    site.watcher().publish("captionpub/v1/sites/a/cmd", again);
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 2, 20000);
    // The two payloads are compared byte for byte, not as JSON: the second must be the stored
    // result sent again, not one built afresh.
    QCOMPARE(site.watcher().on(topic)[1], site.watcher().on(topic)[0]);
    site.agent().stop();
    // Only the second delivery may be logged as already run. A count of 2 would mean the first
    // delivery after the restart was taken for a repeat.
    QCOMPARE(site.agent().log().count(QStringLiteral("已执行过")), 1);
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"captions", "off"})));
    // One line per id in the file.
    QFile ran(QDir(site.home()).filePath("savefiles/mqtt-ran-a.txt"));
    QVERIFY(ran.open(QIODevice::ReadOnly));
    // The file holds exactly the payload that was published, with nothing before or after it, so
    // two deliveries of the id left one record.
    QCOMPARE(ran.readAll(), site.watcher().on(topic)[0]);
}

// The broker goes away and comes back between two commands while the agent keeps running; both
// captions must reach the line, in order and once each.
void SiteAgentsTest::brokerRestartBetweenTwoCommands()
{
    Sites site;
    QVERIFY(site.up());
    const CtlRun first = Ctl(PublishArgs(site.broker, {"--site", "a", "send", "scroll", "第一条"}), BrokerRig::password(kDesk));
    QCOMPARE(first.out, QStringLiteral("a 0 操作完成\n"));

    site.broker.stop();
    QVERIFY(site.broker.start());
    // The agent is still on its way back: the second command waits in its
    // session, which the broker kept on disk.
    const CtlRun second = Ctl(PublishArgs(site.broker, {"--site", "a", "--wait", "30", "send", "scroll", "第二条"}),
                              BrokerRig::password(kDesk));
    QCOMPARE(second.out, QStringLiteral("a 0 操作完成\n"));
    QCOMPARE(second.status, 0);
    site.agent().stop();
    const QString log = site.agent().log();
    // The agent logs that it is online once per connection: at the start and after the broker's
    // restart. More than two would mean it dropped out again.
    QCOMPARE(log.count(QStringLiteral("在线")), 2);
    QVERIFY2(log.contains(QStringLiteral("与消息代理的连接中断（连接中断），稍后重连")), qPrintable(log));
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"),
                       DryRunFrames({"send", "scroll", "第一条"}) + DryRunFrames({"send", "scroll", "第二条"})));
}

// The ACL is tested from the side of a site's account: site a tries to command b, to command all,
// and to publish b's status, first with a bare client and then through the publish command.
void SiteAgentsTest::siteCannotCommandAnotherSite()
{
    // Only b has an agent and a line. Account a exists at the broker but is used here just by the
    // client below.
    Sites site({"b"});
    QVERIFY(site.up());
    Watcher siteA(site.broker, "a");
    QTRY_VERIFY_WITH_TIMEOUT(siteA.client().isConnected(), 10000);

    const QByteArray command = R"({"id":"from-a","args":["captions","off"]})";
    for (const QString &topic : {QStringLiteral("captionpub/v1/sites/b/cmd"), QStringLiteral("captionpub/v1/all/cmd")}) {
        const int mid = siteA.publish(topic, command);
        // A message id of 0 or more says only that the client took the message; the broker's
        // verdict comes later, under that id, and has to be waited for.
        QVERIFY(mid >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(siteA.reason(mid), 135, 10000);   // not authorized
    }
    // Nor can it claim another site's results or status.
    const int forged = siteA.publish("captionpub/v1/sites/b/status", R"({"site":"b","state":"offline"})");
    QTRY_COMPARE_WITH_TIMEOUT(siteA.reason(forged), 135, 10000);

    // publish with a site's credentials: the broker refuses the command. (Its
    // connection takes the account's session, so the client above goes first.)
    siteA.client().stop();
    const CtlRun asA = Ctl({"publish", "--broker", site.broker.url("a"), "--cafile", site.broker.caFile(), "--user", "a",
                            "--site", "b", "captions", "off"},
                           BrokerRig::password("a"));
    QCOMPARE(asA.status, 4);
    QCOMPARE(asA.err, QStringLiteral("消息代理拒绝了命令：无权发布到该主题\n"));

    // A permitted command is run to its end before looking for traces of the refused ones, so an
    // empty result list cannot just mean that b had not got that far. It is "on" where the refused
    // ones were "off", so the frames tell them apart.
    const CtlRun fromDesk = Ctl(PublishArgs(site.broker, {"--site", "b", "captions", "on"}), BrokerRig::password(kDesk));
    QCOMPARE(fromDesk.out, QStringLiteral("b 0 操作完成\n"));
    QCOMPARE(site.watcher().on("captionpub/v1/sites/b/result/from-a"), QList<QByteArray>());
    QCOMPARE(site.watcher().state("b"), QStringLiteral("online"));
    site.agent("b").stop();
    QVERIFY(SameFrames(SimLinesOfType(site.sim("b").finish(), "frame"), DryRunFrames({"captions", "on"})));
}

// A stop request in the middle of a command must not cut it short, nor drop the command already
// received behind it: both results are published before the agent goes offline.
void SiteAgentsTest::stopRequestLetsTheCommandsReceivedFinish()
{
    Sites site;
    QVERIFY(site.up());

    // A scan of addresses where nobody answers waits for each of them; a
    // second command comes behind it.
    site.watcher().publish("captionpub/v1/sites/a/cmd", R"({"id":"slow","args":["scan","2-5"]})");
    site.watcher().publish("captionpub/v1/sites/a/cmd", R"({"id":"next","args":["captions","off"]})");
    const QString traffic = QDir(site.home()).filePath("savefiles/log/traffic.log");
    // The first bytes in the traffic log show that the scan has begun on the line. Stopping
    // earlier could hit an agent that had received nothing yet.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(traffic).size() > 0, 20000);
    // Stopped while the scan is on the line.
    site.agent().stop();
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("offline"), 10000);
    // All four addresses are in the result, so the scan ran to its end after the stop request;
    // value(0) gives an empty payload, and a failed comparison, if no result came.
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/slow").value(0)).value("lines").toArray(),
             (QJsonArray{"2 missing", "3 missing", "4 missing", "5 missing"}));
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/next").value(0)),
             Result("next", "a", "captions", 0, {"操作完成"}, {}));
    QStringList commands;
    for (const QJsonObject &frame : SimLinesOfType(site.sim().finish(), "frame"))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    // The order matters as well as the count: one probe for each address, then the captions
    // command to 255, never in between.
    QCOMPARE(commands, (QStringList{"0x16@2", "0x16@3", "0x16@4", "0x16@5", "0x19@255"}));
}

namespace {

// The file's bytes; empty when there is none.
QByteArray FileBytes(const QString &path)
{
    // A missing file reads as empty, so a caller can poll before the file exists. Where the file
    // must be gone and not merely empty, the tests ask QFile::exists instead.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Unlike a stop request, a kill leaves no time to finish. The commands must survive in the pending
// file, be run from there in order at the next start, and then count as run.
void SiteAgentsTest::killedWithCommandsWaitingRunsThemOnceWhenBack()
{
    Sites site;
    QVERIFY(site.up());

    // A scan of addresses where nobody answers, two commands behind it.
    const QByteArray slow = R"({"id":"slow","args":["scan","2-7"]})";
    const QByteArray first = R"({"id":"q1","args":["send","scroll","排队的第一条"]})";
    const QByteArray second = R"({"id":"q2","args":["captions","off"]})";
    for (const QByteArray &payload : {slow, first, second})
        site.watcher().publish("captionpub/v1/sites/a/cmd", payload);
    const QString pending = QDir(site.home()).filePath("savefiles/mqtt-pending-a.txt");
    // Each with its checksum, in the order they came.
    const QByteArray allThree = "3adb " + slow.toBase64() + "\r\nc011 " + first.toBase64() + "\r\n2d83 "
        + second.toBase64() + "\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(FileBytes(pending), allThree, 20000);
    const QString traffic = QDir(site.home()).filePath("savefiles/log/traffic.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(traffic).size() > 0, 20000);
    // Killed while the scan is on the line: no goodbye, nothing answered.
    site.agent().kill();
    QCOMPARE(FileBytes(pending), allThree);
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("offline"), 10000);
    for (const char *id : {"slow", "q1", "q2"})
        QCOMPARE(site.watcher().on(QStringLiteral("captionpub/v1/sites/a/result/") + id), QList<QByteArray>());

    // Back: the scan cut midway runs again, then the two behind it, once.
    site.agent().start();
    // q2 is last in the queue, so waiting for its result covers the other two, which are then read
    // without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on("captionpub/v1/sites/a/result/q2").size(), 1, 30000);
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/slow").value(0)).value("lines").toArray(),
             (QJsonArray{"2 missing", "3 missing", "4 missing", "5 missing", "6 missing", "7 missing"}));
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/q1").value(0)),
             Result("q1", "a", "send", 0, {"操作完成"}, {}));
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/q2").value(0)),
             Result("q2", "a", "captions", 0, {"操作完成"}, {}));
    // The file is removed once its last command is done, not left behind empty.
    QVERIFY(!QFile::exists(pending));

    // Delivered again after the restart: the stored result, not the line.
    site.watcher().publish("captionpub/v1/sites/a/cmd", first);
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on("captionpub/v1/sites/a/result/q1").size(), 2, 20000);
    QCOMPARE(site.watcher().on("captionpub/v1/sites/a/result/q1")[1], site.watcher().on("captionpub/v1/sites/a/result/q1")[0]);
    site.agent().stop();
    const QString log = site.agent().log();
    QVERIFY2(log.contains(QStringLiteral("上次收到而未执行完的命令 3 条，先执行\n")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("命令 q1 已执行过，重发上次的结果")), 1);
    // Each id is logged as run exactly once, though q1 was delivered twice and the scan was
    // started twice.
    QCOMPARE(log.count(QStringLiteral("命令 q1：send，退出状态 0")), 1);
    QCOMPARE(log.count(QStringLiteral("命令 q2：captions，退出状态 0")), 1);
    QCOMPARE(log.count(QStringLiteral("命令 slow：scan，退出状态 5")), 1);
    QVERIFY(!QFile::exists(pending));

    // On the line: the part of the scan before the kill, the whole scan, the
    // caption and the captions off, each once.
    const QList<QJsonObject> heard = SimLinesOfType(site.sim().finish(), "frame");
    // The last 2 frames are the caption and the captions off, and the 6 before them the repeated
    // scan; anything more must come from the scan that was cut.
    QVERIFY(heard.size() > 2 + 6);
    const QList<QJsonObject> probes = heard.mid(0, heard.size() - 2);
    QStringList addresses;
    for (const QJsonObject &frame : probes) {
        QCOMPARE(frame.value("cmd").toString(), QStringLiteral("0x16"));
        addresses.append(QString::number(frame.value("addr").toInt()));
    }
    const QStringList whole{"2", "3", "4", "5", "6", "7"};
    // If the kill came after address 3, the addresses are 2 3 2 3 4 5 6 7: eight less the last six
    // leaves 2 3 as the cut part.
    const QStringList cut = addresses.mid(0, addresses.size() - 6);
    // The cut part must have at least one probe but not all six, and must be a leading piece of
    // the full scan. Otherwise the kill missed the moment this test is about.
    QVERIFY2(!cut.isEmpty() && cut.size() < 6 && whole.mid(0, cut.size()) == cut, qPrintable(addresses.join(' ')));
    QCOMPARE(addresses.mid(cut.size()), whole);
    QVERIFY(SameFrames(heard.mid(heard.size() - 2),
                       DryRunFrames({"send", "scroll", "排队的第一条"}) + DryRunFrames({"captions", "off"})));
    QCOMPARE(heard[heard.size() - 2].value("fields").toObject().value("text").toString(), QStringLiteral("排队的第一条"));
}

// Two separate bounds are tested: the size of one payload, and the total size of the file of
// commands waiting. A refusal must send nothing to the line and must not mark the id as run.
void SiteAgentsTest::commandPastTheFullPendingFileIsRefused()
{
    // The README's broker refuses a payload past the agent's limit itself:
    // this one passes it on, so that the agent's own bound is what refuses.
    Sites site({"a"}, BrokerRig::Anonymous);
    QVERIFY(site.up());

    // Behind a scan: payloads past the limit (refused on arrival, not
    // kept), a command of the largest size, ordinary ones as many as fill
    // the file beside it but one; then one more, which no longer fits.
    site.watcher().publish("captionpub/v1/sites/a/cmd", R"({"id":"slow","args":["scan","2-30"]})");
    // Blanks only, so there is no id to answer to; the refusals come on the topic ending in "-".
    const QByteArray huge(mqtt::kMaxPayloadBytes + 10, ' ');
    for (int i = 0; i < 2; ++i)
        site.watcher().publish("captionpub/v1/sites/a/cmd", huge);
    const auto padded = [](const QByteArray &id, int size) {
        QByteArray payload = R"({"id":")" + id + R"(","args":["captions","off"],"note":""})";
        // The padding goes in at size - 2, between the quotes of the empty note, so the JSON stays
        // valid. For id "o1" the bare payload is 47 bytes, and 65536 - 47 = 65489 letters bring it
        // to 64 KiB. The size asked for must not be below the bare length.
        payload.insert(payload.size() - 2, QByteArray(size - payload.size(), 'x'));
        return payload;
    };
    const QByteArray largest = padded("largest", mqtt::kMaxPayloadBytes);
    QCOMPARE(largest.size(), mqtt::kMaxPayloadBytes);
    site.watcher().publish("captionpub/v1/sites/a/cmd", largest);
    // Starting from 1 sends one fewer than kOrdinaryPayloads; the place left over is the one
    // "over" tries to take.
    for (int i = 1; i < mqtt::PendingCommands::kOrdinaryPayloads; ++i)
        site.watcher().publish("captionpub/v1/sites/a/cmd", padded("o" + QByteArray::number(i), 64 * 1024));
    const QByteArray over = padded("over", 64 * 1024);
    site.watcher().publish("captionpub/v1/sites/a/cmd", over);
    // The checks that follow do not wait. They rely on this refusal being answered in its turn,
    // after the commands ahead of it have run and left the file.
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on("captionpub/v1/sites/a/result/over").size(), 1, 60000);
    // The bound is one largest line and eight of 64 KiB: base64 makes 33554432 and 87384 bytes of
    // them, each with 7 more for checksum, space and CR LF, so 33554439 + 8 * 87391 = 34253567.
    // The scan's own line is what leaves "over" without room.
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/over")[0]),
             Result("over", "a", {}, 3, {"站点代理待执行的命令已超过 34253567 字节，未执行"}, {}));
    QCOMPARE(site.watcher().on("captionpub/v1/sites/a/result/-").size(), 2);
    for (const QByteArray &refused : site.watcher().on("captionpub/v1/sites/a/result/-"))
        QCOMPARE(Json(refused), Result({}, "a", {}, 3, {"命令超过 25165824 字节，未执行"}, {}));
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/largest").value(0)),
             Result("largest", "a", "captions", 0, {"操作完成"}, {}));
    QVERIFY(!QFile::exists(QDir(site.home()).filePath("savefiles/mqtt-pending-a.txt")));

    // Not kept as ran: sent again once there is room, it runs.
    site.watcher().publish("captionpub/v1/sites/a/cmd", over);
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on("captionpub/v1/sites/a/result/over").size(), 2, 20000);
    QCOMPARE(Json(site.watcher().on("captionpub/v1/sites/a/result/over")[1]), Result("over", "a", "captions", 0, {"操作完成"}, {}));
    site.agent().stop();
    QStringList commands;
    for (const QJsonObject &frame : SimLinesOfType(site.sim().finish(), "frame"))
        commands.append(frame.value("cmd").toString() + "@" + QString::number(frame.value("addr").toInt()));
    QStringList expected;
    for (int address = 2; address <= 30; ++address)
        expected.append("0x16@" + QString::number(address));
    // One for the largest, kOrdinaryPayloads - 1 for the ordinary ones and one for "over" sent the
    // second time. The oversized payloads and the first "over" add nothing.
    for (int i = 0; i < mqtt::PendingCommands::kOrdinaryPayloads + 1; ++i)
        expected.append("0x19@255");
    QCOMPARE(commands, expected);
}

// File names in a published command belong to the desk, where the site cannot read them. The
// contents must travel with the command and give the same frames as a local run with those files.
void SiteAgentsTest::filesFromTheDeskReachTheLine()
{
    Sites site;
    QVERIFY(site.up());
    // The operator's files, at the desk.
    QTemporaryDir desk;
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The pattern shifts from row to row: in row 0 the dots at x = 0 and 3 are black, in row 1
        // the one at x = 1. Rows swapped or moved would therefore change the bitmap.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x * 7 + y * 3) % 5 < 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    const QString picture = desk.filePath("logo.png");
    QVERIFY(image.save(picture, "PNG"));
    const QString text = desk.filePath("notice.txt");
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::WriteOnly));
    textFile.write(QStringLiteral("桌面上选的字幕\r\n").toUtf8());
    textFile.close();
    // 208896 bytes are 51 blocks of 4096, the number the result and the simulator's final state
    // are checked against.
    QByteArray library(208896, '\0');
    // The bytes repeat every 251, which does not divide 4096, so each block starts at another
    // point of the cycle, and blocks swapped or sent twice would change the SHA-1.
    for (int i = 0; i < library.size(); ++i)
        library[i] = char((i * 13) % 251);
    const QString libraryPath = desk.filePath("HZK16.bin");
    QFile libraryFile(libraryPath);
    QVERIFY(libraryFile.open(QIODevice::WriteOnly));
    libraryFile.write(library);
    libraryFile.close();

    // Named as the desk sees them, relative to its folder.
    const QList<QStringList> commands = {{"picture", "logo.png"},
                                         {"send", "scroll", "--file", "notice.txt"},
                                         {"slot", "1", "picture", "logo.png"}};
    QStringList expected;
    for (const QStringList &words : commands) {
        const CtlRun run = CtlIn(desk.path(), PublishArgs(site.broker, QStringList{"--site", "a"} + words));
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err + site.agent().log()));
        QStringList local = words;
        // The dry run is not started in the desk's folder, so bare file names are given their full
        // path for it; the other words stay as they are.
        local.replaceInStrings(QRegularExpression("^(logo.png|notice.txt)$"), desk.path() + "/\\1");
        expected += DryRunFrames(local);
    }
    const CtlRun font = CtlIn(desk.path(), PublishArgs(site.broker, {"--site", "a", "--json", "font-library", "HZK16.bin"}));
    QCOMPARE(font.status, 0);
    const QJsonObject fontResult = JsonLines(font.out).value(0);
    // The id is copied from the result itself, as it cannot be known beforehand; everything else
    // is compared with fixed values.
    QCOMPARE(fontResult, Result(fontResult.value("id").toString(), "a", "font-library", 0,
                                {"字库擦除完成，收到1个应答。", "ok 下载完成", "51块都收到了应答：每块1个。"}, {}));
    site.agent().stop();

    const QList<QJsonObject> lines = site.sim().finish();
    const QList<QJsonObject> heard = SimLinesOfType(lines, "frame");
    // The font library adds 52 frames: one to erase and one for each of the 51 blocks.
    QCOMPARE(heard.size(), expected.size() + 52);
    QVERIFY(SameFrames(heard.mid(0, expected.size()), expected));
    // Beyond the headers: the picture's dots and the caption's text.
    const QJsonObject state = SimFinalState(lines);
    const QString bitmap = state.value("static").toObject().value("bitmap").toString().remove(' ').toUpper();
    // endsWith() is true for an empty string, so without this check a state with no bitmap would
    // pass the next line.
    QVERIFY(bitmap.size() > 100);
    QVERIFY(expected.first().toUpper().endsWith(bitmap));
    // The file's closing line break is not part of the caption.
    QCOMPARE(heard[1].value("fields").toObject().value("text").toString(), QStringLiteral("桌面上选的字幕"));
    // The font file went whole, block by block.
    QCOMPARE(heard[expected.size()].value("header").toString().remove(' '), QStringLiteral("5A5BFF9000"));
    QCOMPARE(state.value("fontBlocks").toInt(), 51);
    QCOMPARE(state.value("fontLibrarySha1").toString(),
             QString::fromLatin1(QCryptographicHash::hash(library, QCryptographicHash::Sha1).toHex()));
}

void SiteAgentsTest::tlsWithTheBrokersCa()
{
    Sites site({"a"});
    QVERIFY(site.up());
    // The options are written out in full here, since the CA file is the very thing that changes
    // between the two runs.
    const CtlRun run = Ctl({"publish", "--broker", site.broker.url(), "--cafile", site.broker.caFile(), "--user", "desk",
                            "--site", "a", "display", "endless"},
                           BrokerRig::password(kDesk));
    QCOMPARE(run.out, QStringLiteral("a 0 操作完成\n"));
    QCOMPARE(run.status, 0);
    // Without the CA the broker's certificate is not trusted.
    const CtlRun untrusted = Ctl({"publish", "--broker", site.broker.url(), "--cafile", site.broker.path("certs/server.crt"),
                                  "--user", "desk", "--site", "a", "display", "endless"},
                                 BrokerRig::password(kDesk));
    QCOMPARE(untrusted.status, 4);
    // Only the beginning is compared; the port and the reason come after it.
    QVERIFY2(untrusted.err.startsWith(QStringLiteral("无法连接消息代理 127.0.0.1:")), qPrintable(untrusted.err));
    site.agent().stop();
    // One set of frames: the run that could not trust the broker sent no command.
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"display", "endless"})));
}

void SiteAgentsTest::wrongPasswordIsAPortFault()
{
    // A broker without any agent is enough, as the login fails before a site could matter.
    BrokerRig broker;
    QVERIFY(broker.ok());
    const CtlRun run = Ctl(PublishArgs(broker, {"--all", "captions", "off"}), QStringLiteral("wrong"));
    QCOMPARE(run.status, 4);
    QCOMPARE(run.err, QStringLiteral("无法连接消息代理 127.0.0.1:%1：用户名或密码错误，或该用户无权连接\n").arg(broker.port()));
    // With no connection there is no result to list for any site, so standard output stays empty.
    QCOMPARE(run.out, QString());
}

void SiteAgentsTest::lineOptionsBeforeTheCommandWord_data()
{
    // PTY and HOME stand for the site's line and folder.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("dryRun");
    // These words are replaced by the test with the real device and folder, which do not exist yet
    // when the rows are built.
    const QStringList line{"--port", "PTY", "--baud", "115200", "--home", "HOME"};
    QTest::newRow("after the word") << QStringList() << line << false;
    QTest::newRow("before the word") << line << QStringList() << false;
    QTest::newRow("before, values inline") << QStringList{"--port=PTY", "--baud=115200", "--home=HOME"}
                                           << QStringList() << false;
    QTest::newRow("the folder before, the line after") << QStringList{"--home", "HOME"}
                                                       << QStringList{"--port", "PTY", "--baud", "115200"} << false;
    QTest::newRow("dry run after the word") << QStringList() << line + QStringList{"--dry-run"} << true;
    QTest::newRow("dry run before the word") << QStringList{"--dry-run"} + line << QStringList() << true;
}

// The common options before "agent" make the same agent as after it: its
// line, its rate, its folder, a dry run.
void SiteAgentsTest::lineOptionsBeforeTheCommandWord()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, dryRun);
    Sites site;
    QVERIFY(site.up());
    // The rig's own agent has to leave the line and its session before one with other arguments
    // takes its place. Waiting for offline also makes sure that the online seen later is the new
    // agent's.
    site.agent().stop();
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("offline"), 10000);
    const auto place = [&site](QStringList words) {
        // The pattern is tied to the end of the word, so it fits both a bare PTY and --port=PTY;
        // it is case-sensitive, so the option --home itself is left alone by the next line.
        words.replaceInStrings(QRegularExpression("PTY$"), site.sim().pty());
        words.replaceInStrings(QRegularExpression("HOME$"), site.home());
        return words;
    };
    site.agent().setArguments(place(before) + QStringList{"agent", "--broker", site.broker.url("a")}
                              + CaOption(site.broker)
                              + QStringList{"--site", "a", "--user", "a", "--password-file",
                                            site.broker.passwordFile("a")}
                              + place(after));
    site.agent().start();
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().state("a"), QStringLiteral("online"), 20000);
    QJsonObject status{{"site", "a"}, {"state", "online"}, {"port", site.sim().pty()}, {"baud", 115200}};
    // The key is there only for a dry run; a normal agent's status does not carry it as false.
    if (dryRun)
        status.insert("dryRun", true);
    QCOMPARE(site.watcher().status("a"), status);

    const CtlRun run = Ctl(PublishArgs(site.broker, {"--site", "a", "--json", "captions", "off"}), BrokerRig::password(kDesk));
    QCOMPARE(run.status, 0);
    const QJsonObject result = JsonLines(run.out).value(0);
    QTemporaryDir dryHome;
    // A local dry run in a folder of its own gives the frames to expect, without touching the
    // site's files.
    const CtlRun dry = Ctl({"--home", dryHome.path(), "--dry-run", "captions", "off"}, QString());
    // A dry run's result is its frames, as a local one prints them.
    QCOMPARE(result, Result(result.value("id").toString(), "a", "captions", 0,
                            dryRun ? QStringList() : QStringList{"操作完成"},
                            dryRun ? dry.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList()));
    site.agent().stop();
    // In a dry run the simulator must have heard nothing at all, although the desk got a result
    // with status 0.
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"),
                       dryRun ? QStringList() : DryRunFrames({"captions", "off"})));
    // The agent kept its ids in the folder it was given.
    QFile ran(QDir(site.home()).filePath("savefiles/mqtt-ran-a.txt"));
    QVERIFY(ran.open(QIODevice::ReadOnly));
    const QString topic = "captionpub/v1/sites/a/result/" + result.value("id").toString();
    // The watcher has its own connection and may get the result later than the desk did, so it is
    // waited for. The file must hold that same payload, for a dry run too.
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 1, 20000);
    QCOMPARE(ran.readAll(), site.watcher().on(topic)[0]);
}

// No GUI application is created, so the tests need no display; QImage works without one. The moc
// file is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(SiteAgentsTest)
#include "test_site_agents.moc"
