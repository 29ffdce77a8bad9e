// What a site agent and the publisher refuse, end to end: payloads that are
// not commands, commands that may not choose the line, a line the window
// holds, command lines that are wrong. Nothing refused reaches the line.

#include "ctl/arguments.h"
#include "ctl/command_files.h"
#include "mqtt/broker_options.h"
#include "mqtt/command_expiry.h"
#include "mqtt/publisher.h"
#include "mqtt/remote_command.h"
#include "mqtt/topics.h"
#include "site_rig.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <QSerialPort>

using namespace testing;

// Feeds wrong commands to running site agents and wrong command lines to captionctl, and compares
// whole answers: status, text and, where a test reads them, the frames on the simulated line. The
// agent's half publishes through a Watcher and waits on the result topic. The tool's half runs Ctl
// against an address it must refuse before using. Slots run in the order declared and share only
// shared_, started by the first row that needs it. Tests that read frames start their own Sites,
// stop the agent and then finish the simulator.
class AgentRefusalsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void portHeldByTheWindow();
    // Qt Test pairs this slot with the one of the same name without _data and runs it first.
    // QFETCH finds the values by column name, so names and types must agree in both.
    void badPayloadsGetErrorResults_data();
    void badPayloadsGetErrorResults();
    void badPayloadsReachNoLine();
    void payloadPastTheLimit();
    void brokerCommandLineRefusals_data();
    void brokerCommandLineRefusals();
    void publishRefusesTheLineOptions_data();
    void publishRefusesTheLineOptions();
    void publishReadsFilesWithinTheirCaps_data();
    void publishReadsFilesWithinTheirCaps();

private:
    // The rows of badPayloadsGetErrorResults share one site.
    std::unique_ptr<Sites> shared_;
};

namespace {

// A payload that is no command the agent runs, and the result it gets.
struct BadPayload {
    // Labels the table row, and tells which payload failed when badPayloadsReachNoLine stops in
    // its loop.
    QString name;
    QByteArray payload;
    // Empty when the agent can take no valid id from the payload. The result then comes on the
    // topic ending in "-", and its own id is empty too.
    QString id;
    // Empty when the refusal comes before a command is settled on: "explode" leaves it empty,
    // while "send bounce x" gets as far as send's own check and reports send.
    QString command;
    // 2 where the payload or its words are wrong, 3 where a named file was not carried along.
    int status = 2;
    // The whole text of the result: AnswersBadPayload expects it as the single line.
    QString message;
};

// Gives 13 written rows and 15 generated ones. Both the table test and badPayloadsReachNoLine call
// it, so a row added here is checked for its answer and for its silence on the line.
QList<BadPayload> BadPayloads()
{
    QList<BadPayload> rows{
        {"not JSON", QByteArray("{\"id\": \"x\", "), QString(), QString(), 2, mqtt::kNotJsonText},
        {"an array", QByteArray("[\"send\"]"), QString(), QString(), 2, mqtt::kNotJsonText},
        {"no id", QByteArray(R"({"args":["captions","off"]})"), QString(), QString(), 2, mqtt::kBadIdText},
        {"id with a slash", QByteArray(R"({"id":"a/b","args":["captions","off"]})"), QString(), QString(), 2,
         mqtt::kBadIdText},
        {"args not words", QByteArray(R"({"id":"n1","args":["--to",5,"restart"]})"), "n1", QString(), 2,
         mqtt::kBadArgsText},
        {"unknown command", QByteArray(R"({"id":"u1","args":["explode"]})"), "u1", QString(), 2,
         QStringLiteral("未知的命令：explode")},
        {"another port", QByteArray(R"({"id":"p1","args":["--port","/dev/ttyS0","captions","off"]})"), "p1",
         QString(), 2, mqtt::kRefusedOptionText.arg("--port")},
        {"a dry run", QByteArray(R"({"id":"d1","args":["--dry-run","captions","off"]})"), "d1", QString(), 2,
         mqtt::kRefusedOptionText.arg("--dry-run")},
        {"another folder", QByteArray(R"({"id":"h1","args":["captions","off","--home=/tmp"]})"), "h1", QString(), 2,
         mqtt::kRefusedOptionText.arg("--home")},
        {"expires without its zone",
         QByteArray(R"({"id":"x1","args":["captions","off"],"expires":"2027-01-04T15:00:00"})"), "x1", QString(), 2,
         mqtt::kBadExpiresText},
        {"the command's own check", QByteArray(R"({"id":"c1","args":["send","bounce","x"]})"), "c1", "send", 2,
         QStringLiteral("send 之后应为 scroll 或 static：bounce")},
        {"files not an object",
         QByteArray(R"({"id":"f1","args":["picture","x.png"],"files":{"x.png":"iVBORw0K"}})"), "f1", QString(), 2,
         mqtt::kBadFilesText},
        {"files not base64",
         QByteArray(R"({"id":"f2","args":["picture","x.png"],"files":{"x.png":{"size":3,"base64":"%%%%"}}})"), "f2",
         QString(), 2, mqtt::kBadFilesText},
    };
    // A file a command names but does not carry: the same words whether the
    // path holds a secret, is missing or is the agent's own environment.
    static QTemporaryDir siteFolder;
    // The folder is static because the rows are sent after this function has returned: a local one
    // would be deleted by then, and the secret would turn into a second missing file. A later call
    // writes the same file again.
    const QString secret = siteFolder.filePath("mqtt.pass");
    QFile secretFile(secret);
    if (secretFile.open(QIODevice::WriteOnly))
        secretFile.write("site-password-not-to-leak\n");
    // Closing flushes the text, so the file has its content before a payload names it.
    secretFile.close();
    int row = 0;
    // Three paths times five commands number the ids from site-file-1 to site-file-15;
    // site-file-9, for example, is "slot 3 picture /nonexistent/logo.png".
    for (const QString &path : {secret, QStringLiteral("/nonexistent/logo.png"), QStringLiteral("/proc/self/environ")}) {
        // The path stands as a plain word, as the word after --file and joined to it with "=",
        // since each form has to be recognised as naming a file.
        const QList<QStringList> commands = {{"picture", path},
                                             {"font-library", path},
                                             {"send", "scroll", "--file", path},
                                             {"slot", "3", "picture", path},
                                             {"logo", "--file=" + path}};
        for (const QStringList &words : commands) {
            const QString id = QStringLiteral("site-file-%1").arg(++row);
            // The file added for picture is well formed: "AAAAAA==" decodes to the four bytes its
            // size states. So the refusal is about the name that does not match, not about a bad
            // files member.
            QJsonObject object{{"id", id}, {"args", QJsonArray::fromStringList(words)}};
            // A carried file under another word stands for nothing here.
            if (words.first() == QLatin1String("picture"))
                object.insert("files", QJsonObject{{"other.png", QJsonObject{{"size", 4}, {"base64", "AAAAAA=="}}}});
            // Unlike the bad options above, these words pass as a command, so the result names it.
            rows.append({words.first() + QLatin1Char(' ') + path, QJsonDocument(object).toJson(QJsonDocument::Compact),
                         id, words.first(), 3, ctl::kFileNotCarriedText});
        }
    }
    return rows;
}

// Publishes the payload to site a and checks the one result it gets.
void AnswersBadPayload(Sites &site, const BadPayload &bad)
{
    Watcher &watcher = site.watcher();
    // The agent has no id to put in the topic for such payloads, so it answers on "-", as in
    // captionpub/v1/sites/a/result/-.
    const QString topic = "captionpub/v1/sites/a/result/" + (bad.id.isEmpty() ? QStringLiteral("-") : bad.id);
    // Several payloads answer on the same topic and the watcher keeps what it has received. Four
    // rows have no id: the third of them on one site finds two results there and waits for three.
    const qsizetype before = watcher.on(topic).size();
    watcher.publish("captionpub/v1/sites/a/cmd", bad.payload);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on(topic).size(), before + 1, 20000);
    // The whole object is compared, so an extra field or a second line of text fails too.
    QCOMPARE(Json(watcher.on(topic).last()), Result(bad.id, "a", bad.command, bad.status, {bad.message}, {}));
    // A refusal must not end the agent's process; the next row on the same site depends on it.
    QVERIFY(site.agent().running());
}

} // namespace

void AgentRefusalsTest::cleanupTestCase()
{
    // Takes the shared site down while the test application still runs. If no row started it, the
    // pointer is empty and this does nothing.
    shared_.reset();
}

void AgentRefusalsTest::portHeldByTheWindow()
{
    Sites site;
    QVERIFY(site.up());

    // captionpub has the line open, as the window keeps it.
    QSerialPort window(site.sim().pty());
    // QSerialPort opens with exclusive access, so while this object is open the agent cannot have
    // the port. It has to be open before the command is published.
    QVERIFY(window.open(QIODevice::ReadWrite));
    const CtlRun held = Ctl(PublishArgs(site.broker, {"--site", "a", "--json", "captions", "off"}), BrokerRig::password(kDesk));
    // Two statuses are in play: publish itself ends with 5, while the result it prints carries the
    // 4 of the run at the site.
    QCOMPARE(held.status, 5);
    // The link's port fault, as a local run on the held port reports it.
    QTemporaryDir localHome;
    // Runs the same command on the same held port without a broker, to get the text the agent's
    // result must repeat.
    const CtlRun local = Ctl({"--home", localHome.path(), "--port", site.sim().pty(), "captions", "off"}, QString());
    QCOMPARE(local.status, 4);
    QVERIFY2(local.err.contains(QStringLiteral("已被其它程序占用")), qPrintable(local.err));
    // With no output, value(0) gives an empty object, and the comparison below fails instead of
    // reading past the end.
    const QJsonObject result = JsonLines(held.out).value(0);
    // The id is made by publish and not known here, so it is taken from the result itself.
    // chopped(1) drops the final newline first; otherwise split would add an empty last line.
    QCOMPARE(result, Result(result.value("id").toString(), "a", "captions", 4,
                            local.err.chopped(1).split(QLatin1Char('\n')), {}));

    // The window lets go: the next command goes to the line.
    window.close();
    // The agent was not restarted, so this also shows that a failed opening does not keep it from
    // trying the port again.
    const CtlRun free = Ctl(PublishArgs(site.broker, {"--site", "a", "captions", "off"}), BrokerRig::password(kDesk));
    QCOMPARE(free.out, QStringLiteral("a 0 操作完成\n"));
    site.agent().stop();
    // Three runs named this line, but the frames must be those of one "captions off": neither the
    // held command nor the local run sent any.
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"captions", "off"})));
}

void AgentRefusalsTest::badPayloadsGetErrorResults_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The values must follow the order of the addColumn calls above.
    for (const BadPayload &bad : BadPayloads())
        QTest::newRow(qPrintable(bad.name)) << bad.payload << bad.id << bad.command << bad.status << bad.message;
}

void AgentRefusalsTest::badPayloadsGetErrorResults()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, id);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, message);
    // One site for all the rows: starting one per row costs more than the rows.
    if (!shared_) {
        // The first row to run starts the site, so one row can also be run by itself. It stays up
        // until cleanupTestCase, beside the sites that later tests start.
        shared_ = std::make_unique<Sites>();
        QVERIFY(shared_->up());
    }
    // The name stays empty because Qt Test already reports the row. The other values follow the
    // order of BadPayload's fields.
    AnswersBadPayload(*shared_, {QString(), payload, id, command, status, message});
}

// Every bad payload in a row, then a good command: the line hears the good
// one only.
void AgentRefusalsTest::badPayloadsReachNoLine()
{
    // A site of its own rather than shared_: the frames are read by finishing the simulator, and
    // they must come from this test alone.
    Sites site;
    QVERIFY(site.up());
    for (const BadPayload &bad : BadPayloads()) {
        AnswersBadPayload(site, bad);
        // The check macros in AnswersBadPayload return from that function only, so a failure has
        // to be looked up here to stop the loop.
        if (QTest::currentTestFailed()) {
            qWarning("payload: %s", qPrintable(bad.name));
            return;
        }
    }
    // Still listening after all of them.
    const CtlRun good = Ctl(PublishArgs(site.broker, {"--site", "a", "restart"}), BrokerRig::password(kDesk));
    QCOMPARE(good.out, QStringLiteral("a 0 操作完成\n"));
    site.agent().stop();
    // Frames from any one of the 28 payloads would show up here beside those of restart.
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"restart"})));
}

// Past the agent's limit: the README's broker refuses it from the desk; a
// broker that passes it on (none configured so) leaves it to the agent, which
// answers without an id and keeps running.
void AgentRefusalsTest::payloadPastTheLimit()
{
    // The words around the filler add 40 bytes, which puts the payload 40 past kMaxPayloadBytes.
    // It is a complete JSON command, so its size is what gets it refused.
    const QByteArray large = R"({"id":"big","args":["send","scroll",")" + QByteArray(mqtt::kMaxPayloadBytes, 'x') + "\"]}";
    {
        // The inner block ends this site and its broker before the anonymous one is started.
        Sites site;
        QVERIFY(site.up());
        const int mid = site.watcher().publish("captionpub/v1/sites/a/cmd", large);
        QVERIFY(mid > 0);
        // The reason is the broker's answer to this message id; it shows that the refusal came
        // from the broker and not from the agent.
        QTRY_COMPARE_WITH_TIMEOUT(site.watcher().reason(mid), 0x95, 20000);   // packet too large
        const CtlRun good = Ctl(PublishArgs(site.broker, {"--site", "a", "restart"}), BrokerRig::password(kDesk));
        QCOMPARE(good.out, QStringLiteral("a 0 操作完成\n"));
        // Looked at only after a later command was answered, so a result for the large payload
        // would have had time to come.
        QVERIFY(site.watcher().on("captionpub/v1/sites/a/result/-").isEmpty());
        site.agent().stop();
        QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"restart"})));
    }
    // This broker takes clients without a login, which is why the publish below is given no
    // password.
    Sites site({"a"}, BrokerRig::Anonymous);
    QVERIFY(site.up());
    site.watcher().publish("captionpub/v1/sites/a/cmd", large);
    const QString topic = QStringLiteral("captionpub/v1/sites/a/result/-");
    QTRY_COMPARE_WITH_TIMEOUT(site.watcher().on(topic).size(), 1, 20000);
    // The payload holds the id "big", yet the answer has neither id nor command: the agent refuses
    // by size without using the content. The limit is written as a number, so a change of it in
    // the message fails here.
    QCOMPARE(Json(site.watcher().on(topic).last()),
             Result({}, "a", {}, 3, {mqtt::kTooLargeText.arg(25165824)}, {}));
    const CtlRun good = Ctl(PublishArgs(site.broker, {"--site", "a", "restart"}), QString());
    QCOMPARE(good.out, QStringLiteral("a 0 操作完成\n"));
    site.agent().stop();
    QVERIFY(SameFrames(SimLinesOfType(site.sim().finish(), "frame"), DryRunFrames({"restart"})));
}

void AgentRefusalsTest::brokerCommandLineRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    // A well-formed address, so the rows that use it are refused for their other words.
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
    // The error is compared in full, so this row also shows that the password itself is not
    // repeated in it.
    QTest::newRow("agent, password on the command line")
        << QStringList{"agent", "--broker", broker, "--site", "a", "--password", "secret"}
        << QStringLiteral("未知的选项：--password\n");
    QTest::newRow("agent, password file missing")
        << QStringList{"agent", "--broker", broker, "--site", "a", "--password-file", "/nonexistent/pass"}
        << mqtt::kPasswordFileText.arg("/nonexistent/pass") + "\n";
    // The answer is about the missing partner, so the pair is checked before anything is said
    // about the named files.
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
    // The common options before the command word, as after it.
    QTest::newRow("agent, rate unknown before the word")
        << QStringList{"--baud", "300", "agent", "--broker", broker, "--site", "a"} << ctl::kBaudRatesText + "\n";
    // The agent takes --port and --dry-run before its word, so the first thing wrong is the site
    // name.
    QTest::newRow("agent, site with a slash after options before the word")
        << QStringList{"--port=COM1", "--dry-run", "agent", "--broker", broker, "--site", "a/b"}
        << mqtt::kSiteNameText.arg("a/b") + "\n";
    QTest::newRow("agent, an option it does not take before the word")
        << QStringList{"--to", "5", "agent", "--broker", broker, "--site", "a"} << QStringLiteral("未知的选项：--to\n");
    // sites sends nothing to a line and keeps no folder, so the options for these are unknown to
    // it, on either side of the word.
    QTest::newRow("sites, folder after the word") << QStringList{"sites", "--broker", broker, "--home", "/tmp"}
                                                 << QStringLiteral("未知的选项：--home\n");
    QTest::newRow("sites, folder before the word") << QStringList{"--home", "/tmp", "sites", "--broker", broker}
                                                  << QStringLiteral("未知的选项：--home\n");
    QTest::newRow("sites, port before the word") << QStringList{"--port=COM1", "sites", "--broker", broker}
                                                << QStringLiteral("未知的选项：--port\n");
    // The text differs from the one for sites: publish reads --port as part of the command it
    // would send, and refuses it there as an option that may not choose the line.
    QTest::newRow("publish, port before the word")
        << QStringList{"--port", "COM2", "publish", "--broker", broker, "--all", "captions", "off"}
        << mqtt::kRefusedOptionText.arg("--port") + "\n";
    QTest::newRow("publish, dry run before the word")
        << QStringList{"--dry-run", "publish", "--broker", broker, "--site", "a", "restart"}
        << mqtt::kRefusedOptionText.arg("--dry-run") + "\n";
    // --json belongs to publish itself and is accepted before the word, so the run gets as far as
    // the missing site.
    QTest::newRow("publish, JSON before the word and no site")
        << QStringList{"--json", "publish", "--broker", broker, "captions", "off"}
        << QStringLiteral("--site NAME 和 --all 要选一个\n");
    // Before publish, what it does not take itself starts the command it sends.
    QTest::newRow("publish, the command's address before the word")
        << QStringList{"--to", "300", "publish", "--broker", broker, "--all", "restart"}
        << QStringLiteral("地址必须为 0～255 之间的整数：300\n");
    QTest::newRow("publish, the command's address after the word")
        << QStringList{"publish", "--broker", broker, "--all", "--to", "300", "restart"}
        << QStringLiteral("地址必须为 0～255 之间的整数：300\n");
    // Zero is the first value outside the range, which runs from above 0 up to 86400 seconds, one
    // day.
    QTest::newRow("publish, wait of nothing") << QStringList{"publish", "--broker", broker, "--all", "--wait", "0", "restart"}
                                              << QStringLiteral("--wait 应为大于 0、不超过 86400 的秒数：0\n");
}

void AgentRefusalsTest::brokerCommandLineRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    const CtlRun run = Ctl(args, QString());
    QCOMPARE(run.status, 2);
    // The rows carry the final newline themselves, so nothing may be printed before or after the
    // one message.
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, QString());
}

void AgentRefusalsTest::publishRefusesTheLineOptions_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("err");
    QTest::newRow("port") << QStringList{"--port", "COM2", "captions", "off"}
                          << mqtt::kRefusedOptionText.arg("--port") + "\n";
    // The option comes after the command and joined to its value; the message must still name
    // --baud without "=9600".
    QTest::newRow("baud") << QStringList{"captions", "off", "--baud=9600"} << mqtt::kRefusedOptionText.arg("--baud") + "\n";
    QTest::newRow("unknown command") << QStringList{"explode"} << QStringLiteral("未知的命令：explode\n");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("缺少要发布的命令；captionctl publish --help\n");
}

void AgentRefusalsTest::publishRefusesTheLineOptions()
{
    QFETCH(QStringList, words);
    QFETCH(QString, err);
    // Refused before any connection: no broker is there.
    const CtlRun run = Ctl(QStringList{"publish", "--broker", "mqtt://127.0.0.1:1", "--all"} + words, QString());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, err);
}

namespace {

// A file of that size whose bytes are never written (sparse where the disk
// allows): only its size is of use.
QString SizedFile(const QString &name, qint64 size)
{
    // Static, so the files still exist when the rows run, after the _data slot has returned. Each
    // row needs its own name, because opening a file again for writing empties it.
    static QTemporaryDir desk;
    const QString path = desk.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(size);
    return path;
}

} // namespace

void AgentRefusalsTest::publishReadsFilesWithinTheirCaps_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("err");
    // The file's size comes from the constant but the expected text has the number written out, so
    // a change of the cap fails here until both agree.
    const QString text = SizedFile("caption.txt", ctl::kMaxTextFileBytes + 1);
    QTest::newRow("text one byte past") << QStringList{"send", "scroll", "--file", text}
                                        << ctl::kFileTooLargeText.arg(8005).arg(text);
    const QString slotText = SizedFile("slot.txt", 1024 * 1024);
    QTest::newRow("slot text") << QStringList{"slot", "4", "text", "--file=" + slotText}
                               << ctl::kFileTooLargeText.arg(8005).arg(slotText);
    // 16 * 1024 * 1024 + 1 is 16777217 bytes, one more than the 16777216 in the message.
    const QString picture = SizedFile("logo.png", 16 * 1024 * 1024 + 1);
    QTest::newRow("picture one byte past") << QStringList{"picture", picture}
                                           << ctl::kFileTooLargeText.arg(16777216).arg(picture);
    const QString huge = SizedFile("huge.bmp", 400LL * 1024 * 1024);
    QTest::newRow("picture of 400 MB") << QStringList{"slot", "1", "picture", huge}
                                       << ctl::kFileTooLargeText.arg(16777216).arg(huge);
    QTest::newRow("missing picture") << QStringList{"picture", "/nonexistent/logo.png"}
                                     << ctl::kFileMissingText.arg("/nonexistent/logo.png");
#ifdef Q_OS_LINUX
    // It says it holds nothing, and holds more than a caption takes.
    QTest::newRow("a size that lies") << QStringList{"send", "static", "--file", "/proc/self/smaps"}
                                      << ctl::kFileTooLargeText.arg(8005).arg("/proc/self/smaps");
#endif
    // A picture of the largest size fits; with more words beside it, the
    // command is past what the agent takes (a control character is six
    // bytes in JSON: a command line holds that much).
    const QString largest = SizedFile("largest.bmp", ctl::kMaxPictureFileBytes);
    // Linux takes at most 128 KiB in one argument, so the filler is spread over five words of
    // 120000 one-byte characters. In JSON they make 5 * 120000 * 6 = 3600000 bytes. The picture's
    // 16777216 bytes become 22369624 in base64, and the sum of 25969624 is past the limit of
    // 25165824.
    const QString filler(120000, QChar(1));
    const QStringList words{"picture", largest, "--offset", filler, "--line", filler, "--grey", filler,
                            "--time", filler, "--brightness", filler};
    QFile file(largest);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The message states the exact payload size, so this must come out as long as the one publish
    // builds. The id and the expiry time need only the right length, here 36 characters for the
    // id; the words and the path must be the same.
    const QByteArray payload =
        mqtt::CommandPayload(QString(36, QLatin1Char('x')), words, {{largest, {bytes, bytes.size()}}},
                             mqtt::ExpiresText(QDateTime::currentDateTimeUtc()));
    QTest::newRow("command past the payload limit")
        << words << mqtt::kCommandTooLargeText.arg(payload.size()).arg(25165824);
}

void AgentRefusalsTest::publishReadsFilesWithinTheirCaps()
{
    QFETCH(QStringList, words);
    QFETCH(QString, err);
    // Refused at the desk, before any connection: no broker is there.
    const CtlRun run = Ctl(QStringList{"publish", "--broker", "mqtt://127.0.0.1:1", "--site", "a"} + words, QString());
    // The newline is added here, since these rows hold the bare message, unlike those of the two
    // tests above.
    QCOMPARE(run.err, err + "\n");
    // 3 marks a fault with the files or the size, where a wrong command line gives 2.
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out, QString());
}

// Makes a main with a QCoreApplication, whose event loop the watchers need, and no window system.
// The moc file is included after it because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(AgentRefusalsTest)
#include "test_agent_refusals.moc"
