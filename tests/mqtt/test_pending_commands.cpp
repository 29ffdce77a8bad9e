// The file of commands received and not yet answered: its bytes, the order,
// the bound, damaged lines; and an agent that starts with such a file left
// by a kill: what is left runs first, a damaged line is skipped and logged.

#include "mqtt/pending_commands.h"
#include "mqtt/ran_commands.h"
#include "mqtt/site_agent.h"
#include "site_rig.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

using namespace testing;

class PendingCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void keptInArrivalOrderUntilAnswered();
    void readBack_data();
    void readBack();
    void boundedByThePayloadLimit();
    void folderThatCannotBeWritten();
    void agentRunsWhatWasLeftFirst();
    void burstWhileBusyHeldWithinTheBound();
};

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void PendingCommandsTest::keptInArrivalOrderUntilAnswered()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mqtt-pending-branch-7.txt");
    mqtt::PendingCommands pending(dir.path(), "branch-7");
    QCOMPARE(pending.fileName(), QStringLiteral("mqtt-pending-branch-7.txt"));
    // Any bytes: a line end, a zero byte, nothing at all.
    const QByteArray json = R"({"id":"c1","args":["captions","off"]})";
    const QByteArray odd("a\nb\0c", 5);
    for (const QByteArray &payload : {json, odd, QByteArray()})
        QCOMPARE(pending.append(payload), mqtt::PendingCommands::Added::Written);
    // Each line: the payload's CRC-16 (ISO 3309) in hex, then its base64.
    QCOMPARE(FileBytes(path),
             QByteArray("7035 eyJpZCI6ImMxIiwiYXJncyI6WyJjYXB0aW9ucyIsIm9mZiJdfQ==\r\n5846 YQpiAGM=\r\n0000 \r\n"));

    mqtt::PendingCommands reread(dir.path(), "branch-7");
    QCOMPARE(reread.payloads(), (QList<QByteArray>{json, odd, QByteArray()}));
    QCOMPARE(reread.damagedLines(), QList<int>());

    QVERIFY(pending.removeFirst());
    QCOMPARE(FileBytes(path), QByteArray("5846 YQpiAGM=\r\n0000 \r\n"));
    QVERIFY(pending.removeFirst());
    QCOMPARE(FileBytes(path), QByteArray("0000 \r\n"));
    QCOMPARE(mqtt::PendingCommands(dir.path(), "branch-7").payloads(), QList<QByteArray>{QByteArray()});
    // Nothing waits: no file.
    QVERIFY(pending.removeFirst());
    QVERIFY(!QFile::exists(path));
    QVERIFY(pending.removeFirst());
    QCOMPARE(pending.payloads(), QList<QByteArray>());
    // The folder holds nothing else: no temporary file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void PendingCommandsTest::readBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<QList<int>>("damaged");
    const QByteArray a = R"({"id":"a","args":["restart"]})";
    const QByteArray b = R"({"id":"b","args":["restart"]})";
    const QByteArray lineA = "8a19 eyJpZCI6ImEiLCJhcmdzIjpbInJlc3RhcnQiXX0=";
    const QByteArray lineB = "79ef eyJpZCI6ImIiLCJhcmdzIjpbInJlc3RhcnQiXX0=";
    QTest::newRow("as written") << lineA + "\r\n" + lineB + "\r\n" << QList<QByteArray>{a, b} << QList<int>{};
    QTest::newRow("the last line end missing") << lineA + "\r\n" + lineB << QList<QByteArray>{a, b} << QList<int>{};
    QTest::newRow("line feeds only") << lineA + "\n" + lineB + "\n" << QList<QByteArray>{a, b} << QList<int>{};
    QTest::newRow("a payload as it came") << lineA + "\r\n" + R"({"id":"x","args":["restart"]})" + "\r\n" + lineB + "\r\n"
                                          << QList<QByteArray>{a, b} << QList<int>{2};
    // "a" made "b": well-formed base64, but not the bytes the checksum is of.
    QTest::newRow("a letter changed") << QByteArray(lineA).replace("ImEi", "ImIi") + "\r\n" + lineB + "\r\n"
                                      << QList<QByteArray>{b} << QList<int>{1};
    QTest::newRow("cut short") << lineA + "\r\n" + lineB.left(20) << QList<QByteArray>{a} << QList<int>{2};
    QTest::newRow("an empty line") << lineA + "\r\n\r\n" + lineB + "\r\n" << QList<QByteArray>{a, b} << QList<int>{2};
    QTest::newRow("past the payload limit")
        << QByteArray::number(qChecksum(QByteArray(mqtt::kMaxPayloadBytes + 1, 'x')), 16).rightJustified(4, '0') + ' '
               + QByteArray(mqtt::kMaxPayloadBytes + 1, 'x').toBase64() + "\r\n" + lineB + "\r\n"
        << QList<QByteArray>{b} << QList<int>{1};
    QTest::newRow("all damaged") << QByteArray("%%\r\n!") << QList<QByteArray>{} << QList<int>{1, 2};
}

void PendingCommandsTest::readBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(QList<int>, damaged);
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath("mqtt-pending-a.txt"), file));
    mqtt::PendingCommands pending(dir.path(), "a");
    QCOMPARE(pending.payloads(), payloads);
    QCOMPARE(pending.damagedLines(), damaged);
}

void PendingCommandsTest::boundedByThePayloadLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mqtt-pending-a.txt");
    mqtt::PendingCommands pending(dir.path(), "a");
    // A payload past the limit is not kept at all: it is refused as too
    // large on arrival.
    const QByteArray huge(mqtt::kMaxPayloadBytes + 1, '{');
    QCOMPARE(mqtt::CheckCommandPayload(huge).message, QStringLiteral("命令超过 25165824 字节，未执行"));
    QCOMPARE(pending.append(huge), mqtt::PendingCommands::Added::Full);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(pending.heldBytes(), 0);
    // Room for one of the largest size and 8 ordinary ones of 64 KiB.
    const QByteArray largest(mqtt::kMaxPayloadBytes, '{');
    const QByteArray ordinary(64 * 1024, '[');
    QCOMPARE(pending.append(largest), mqtt::PendingCommands::Added::Written);
    for (int i = 0; i < mqtt::PendingCommands::kOrdinaryPayloads; ++i)
        QCOMPARE(pending.append(ordinary), mqtt::PendingCommands::Added::Written);
    const QByteArray full = FileBytes(path);
    QCOMPARE(full.size(), mqtt::PendingCommands::kMaxBytes);
    QCOMPARE(full.size(), qsizetype(34253567));
    QCOMPARE(full.size(), (5 + largest.toBase64().size() + 2) + 8 * (5 + ordinary.toBase64().size() + 2));
    QCOMPARE(pending.heldBytes(), largest.size() + 8 * ordinary.size());
    // Full: not even a small one, and the file is as it was.
    QCOMPARE(pending.append("{}"), mqtt::PendingCommands::Added::Full);
    QCOMPARE(FileBytes(path), full);
    QCOMPARE(pending.payloads().size(), 9);
    QCOMPARE(pending.first(), largest);
    // One answered makes room again, for one of its size.
    QVERIFY(pending.removeFirst());
    QCOMPARE(pending.first(), ordinary);
    QCOMPARE(pending.append(largest), mqtt::PendingCommands::Added::Written);
    QCOMPARE(pending.append("{}"), mqtt::PendingCommands::Added::Full);
    QCOMPARE(mqtt::PendingCommands(dir.path(), "a").payloads(), pending.payloads());
}

void PendingCommandsTest::folderThatCannotBeWritten()
{
    // The settings folder is a file: the command is still kept in memory.
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath("savefiles"), "not a folder"));
    mqtt::PendingCommands pending(dir.filePath("savefiles"), "a");
    QCOMPARE(pending.append("{}"), mqtt::PendingCommands::Added::NotWritten);
    QCOMPARE(pending.payloads(), QList<QByteArray>{"{}"});
    QVERIFY(!pending.removeFirst() || !QFile::exists(dir.filePath("savefiles/mqtt-pending-a.txt")));
    QCOMPARE(pending.payloads(), QList<QByteArray>());
}

void PendingCommandsTest::agentRunsWhatWasLeftFirst()
{
    BrokerRig broker;
    QVERIFY(broker.ok());
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath("savefiles");
    // Left by a kill: "done" had its result kept (the kill came before its
    // line was removed), a line damaged, "next" and a payload that is no JSON
    // were not answered.
    const QByteArray doneResult =
        R"({"id":"done","site":"a","command":"restart","status":0,"ok":true,"messages":["操作完成"],"lines":[]})";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(mqtt::RanCommands(folder, "a").remember("done", doneResult));
    const QByteArray done = R"({"id":"done","args":["--to","5","restart"]})";
    const QByteArray next = R"({"id":"next","args":["--to","5","restart"]})";
    {
        // Written as the agent writes it, then one line damaged.
        mqtt::PendingCommands left(folder, "a");
        for (const QByteArray &payload : {done, QByteArray("damaged"), next, QByteArray("[1]")})
            QCOMPARE(left.append(payload), mqtt::PendingCommands::Added::Written);
    }
    const QString file = QDir(folder).filePath("mqtt-pending-a.txt");
    QByteArray bytes = FileBytes(file);
    QVERIFY(bytes.contains(QByteArray("damaged").toBase64()));
    bytes.replace(QByteArray("damaged").toBase64(), "ZGFtYWdlZA?=");
    QVERIFY(WriteBytes(file, bytes));

    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    QStringList log;
    options.log = [&](const QString &line) {
        if (!line.startsWith(QStringLiteral("已连接")))
            log.append(line);
    };
    mqtt::SiteAgent agent(options);
    QCOMPARE(log, QStringList{QStringLiteral("待执行的命令 %1 第 2 行已损坏，跳过").arg(file)});
    agent.start();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    // A new command comes behind them.
    watcher.publish("captionpub/v1/sites/a/cmd", R"({"id":"new","args":["--to","5","restart"]})");
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on("captionpub/v1/sites/a/result/new").size(), 1, 10000);
    QCOMPARE(log, (QStringList{QStringLiteral("待执行的命令 %1 第 2 行已损坏，跳过").arg(file),
                               "上次收到而未执行完的命令 3 条，先执行", "命令 done 已执行过，重发上次的结果",
                               "命令 next：restart，退出状态 0", "命令 -：命令不是 JSON 对象，未执行，退出状态 2",
                               "命令 new：restart，退出状态 0"}));
    QCOMPARE(watcher.on("captionpub/v1/sites/a/result/done"), QList<QByteArray>{doneResult});
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/next").value(0)).value("lines").toArray(),
             (QJsonArray{"5A 5B 05 15 05 00  # restart: restart"}));
    QCOMPARE(Json(watcher.on("captionpub/v1/sites/a/result/-").value(0)),
             Result({}, "a", {}, 2, {"命令不是 JSON 对象，未执行"}, {}));
    QVERIFY(!QFile::exists(file));
    agent.stop();
}

void PendingCommandsTest::burstWhileBusyHeldWithinTheBound()
{
    // A broker that bounds no payload (the README's refuses those past the
    // agent's limit itself): the agent's own bound is what is tested.
    BrokerRig broker(BrokerRig::Anonymous);
    QVERIFY(broker.ok());
    QTemporaryDir home;
    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    const auto padded = [](const QByteArray &id, qsizetype size) {
        QByteArray payload = R"({"id":")" + id + R"(","args":["captions","off"],"note":""})";
        payload.insert(payload.size() - 2, QByteArray(size - payload.size(), 'x'));
        return payload;
    };
    const QByteArray busy = R"({"id":"busy","args":["scan","1-254"]})";
    const QByteArray large = padded("large", 20 * 1000 * 1000);
    const QByteArray small = R"({"id":"small","args":["captions","off"]})";

    // The site's line: a device server nobody answers on. Its first bytes
    // say the scan runs; the burst comes then, while the agent is busy (the
    // test runs inside the scan's pauses from here on).
    QTcpServer line;
    QVERIFY(line.listen(QHostAddress::LocalHost));
    QTcpSocket *scanned = nullptr;
    QObject::connect(&line, &QTcpServer::newConnection, &line, [&] {
        while (QTcpSocket *socket = line.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                socket->readAll();
                if (scanned)
                    return;
                scanned = socket;
                // Kept beside the scan; then three that no longer fit, two
                // past the limit, and a small one that fits.
                watcher.publish("captionpub/v1/sites/a/cmd", large);
                for (const char *id : {"full1", "full2", "full3"})
                    watcher.publish("captionpub/v1/sites/a/cmd", padded(id, 8 * 1000 * 1000));
                for (int i = 0; i < 2; ++i)
                    watcher.publish("captionpub/v1/sites/a/cmd", padded("huge", mqtt::kMaxPayloadBytes + 10));
                watcher.publish("captionpub/v1/sites/a/cmd", small);
            });
        }
    });
    mqtt::AgentOptions options = DryRunAgentOptions(broker, home.path());
    options.line.dryRun = false;
    options.line.port = QStringLiteral("tcp://127.0.0.1:%1").arg(line.serverPort());
    options.line.baud = 115200;
    mqtt::SiteAgent agent(options);
    qsizetype most = 0;
    qsizetype heldAfterBurst = -1;
    int arrivals = 0;
    bool busyAnswered = false;
    QObject::connect(&agent, &mqtt::SiteAgent::queued, &agent, [&] {
        most = qMax(most, agent.heldBytes());
        if (++arrivals < 8)
            return;
        heldAfterBurst = agent.heldBytes();
        busyAnswered = !watcher.on("captionpub/v1/sites/a/result/busy").isEmpty();
        // The line is gone: the scan ends, then each gets its result in order.
        scanned->abort();
    });
    agent.start();
    QTRY_VERIFY_WITH_TIMEOUT(agent.isOnline(), 10000);
    watcher.publish("captionpub/v1/sites/a/cmd", busy);

    const QString results = "captionpub/v1/sites/a/result/";
    QTRY_COMPARE_WITH_TIMEOUT(watcher.on(results + "small").size(), 1, 120000);
    QVERIFY(!busyAnswered);
    // The payloads that run, and the ids of those refused: no more.
    const qsizetype held = busy.size() + large.size() + small.size() + 3 * 5 * qsizetype(sizeof(QChar));
    QCOMPARE(heldAfterBurst, held);
    QCOMPARE(most, held);
    QVERIFY(held <= mqtt::PendingCommands::kMaxBytes);
    QCOMPARE(Json(watcher.on(results + "busy").value(0)),
             Result("busy", "a", "scan", 4,
                    {QStringLiteral("警告！ 串口COM1（%1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。")
                         .arg(options.line.port)},
                    {}));
    for (const char *id : {"large", "small"})
        QCOMPARE(Json(watcher.on(results + id).value(0)), Result(id, "a", "captions", 0, {"操作完成"}, {}));
    for (const char *id : {"full1", "full2", "full3"}) {
        QCOMPARE(watcher.on(results + id).size(), 1);
        QCOMPARE(Json(watcher.on(results + id).value(0)),
                 Result(id, "a", {}, 3, {"站点代理待执行的命令已超过 34253567 字节，未执行"}, {}));
    }
    QCOMPARE(watcher.on(results + "-").size(), 2);
    for (const QByteArray &refused : watcher.on(results + "-"))
        QCOMPARE(Json(refused), Result({}, "a", {}, 3, {"命令超过 25165824 字节，未执行"}, {}));
    QCOMPARE(agent.heldBytes(), 0);
    agent.stop();
}

QTEST_GUILESS_MAIN(PendingCommandsTest)
#include "test_pending_commands.moc"
