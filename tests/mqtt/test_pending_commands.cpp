// The file of commands received and not yet answered: its bytes, the order,
// the bound, damaged lines; and an agent that starts with such a file left
// by a kill: what is left runs first, a damaged line is skipped and logged.

#include "mqtt/pending_commands.h"
#include "mqtt/ran_commands.h"
#include "mqtt/site_agent.h"
#include "site_rig.h"

#include <QJsonArray>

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

QTEST_GUILESS_MAIN(PendingCommandsTest)
#include "test_pending_commands.moc"
