// A rate changed from the desk: the site's devices move to it, and so do the
// agent's line for the commands after it and the rate in the site's status,
// whether the agent started with --baud or at the stored rate.

#include "site_rig.h"
#include "support/sim_process.h"

#include <QJsonArray>

using namespace testing;

class AgentBaudTest : public QObject {
    Q_OBJECT
private slots:
    void rateChangedFromTheDeskIsKept_data();
    void rateChangedFromTheDeskIsKept();
};

void AgentBaudTest::rateChangedFromTheDeskIsKept_data()
{
    QTest::addColumn<QStringList>("rateOption");
    QTest::addColumn<QString>("simBaudCode");
    QTest::addColumn<int>("startRate");
    // The stored rate is another one: --baud goes first.
    QTest::newRow("started with --baud") << QStringList{"--baud", "115200"} << "7" << 115200;
    QTest::newRow("started at the stored rate") << QStringList{} << "4" << 19200;
}

void AgentBaudTest::rateChangedFromTheDeskIsKept()
{
    QFETCH(QStringList, rateOption);
    QFETCH(QString, simBaudCode);
    QFETCH(int, startRate);
    BrokerRig broker;
    QVERIFY(broker.ok());
    SimProcess sim({"-a", "1", "--baud-code", simBaudCode});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    // 19200, as the window last stored it.
    const QString folder = QDir(home.path()).filePath("savefiles");
    QVERIFY(QDir().mkpath(folder));
    QFile stored(QDir(folder).filePath("BTL.TXT"));
    QVERIFY(stored.open(QIODevice::WriteOnly) && stored.write("4") == 1);
    stored.close();

    Watcher watcher(broker);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ready(), 10000);
    AgentProcess agent(broker, "a", sim.pty(), home.path());
    agent.setArguments(QStringList{"agent", "--broker", broker.url("a"), "--cafile", broker.caFile(), "--site", "a",
                                   "--user", "a", "--password-file",
                                   broker.passwordFile("a"), "--port", sim.pty(), "--home", home.path()}
                       + rateOption);
    agent.start();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.state("a"), QStringLiteral("online"), 20000);
    QCOMPARE(watcher.status("a").value("baud").toInt(), startRate);

    const CtlRun change = Ctl(PublishArgs(broker, {"--site", "a", "baud", "9600", "--yes"}), BrokerRig::password(kDesk));
    QVERIFY2(change.status == 0, qPrintable(change.out + change.err + agent.log()));
    QCOMPARE(change.out, QStringLiteral("a 0 操作完成\n"));
    // Said again once the devices moved.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.status("a").value("lastCommand").toObject().value("command").toString(),
                              QStringLiteral("baud"), 10000);
    QCOMPARE(watcher.status("a"),
             (QJsonObject{{"site", "a"}, {"state", "online"}, {"port", sim.pty()}, {"baud", 9600},
                          {"lastCommand", watcher.status("a").value("lastCommand")}}));

    const CtlRun caption = Ctl(PublishArgs(broker, {"--site", "a", "send", "scroll", "新的波特率"}), BrokerRig::password(kDesk));
    QCOMPARE(caption.out, QStringLiteral("a 0 操作完成\n"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.status("a").value("lastCommand").toObject().value("command").toString(),
                              QStringLiteral("send"), 10000);
    QCOMPARE(watcher.status("a").value("baud").toInt(), 9600);
    const QJsonValue lastCommand = watcher.status("a").value("lastCommand");
    agent.stop();
    // Its goodbye is the last word, not the will of connection time (the
    // rate it started at, no command).
    QVERIFY(Settled(watcher));
    QCOMPARE(watcher.status("a"), (QJsonObject{{"site", "a"}, {"state", "offline"}, {"port", sim.pty()}, {"baud", 9600},
                                               {"lastCommand", lastCommand}}));

    // The device heard the rate change at its old rate and the caption at
    // the new one; nothing went by unheard.
    const QList<QJsonObject> lines = sim.finish();
    QCOMPARE(SimLinesOfType(lines, "deaf"), QList<QJsonObject>());
    const QList<QJsonObject> heard = SimLinesOfType(lines, "frame");
    QVERIFY(SameFrames(heard, DryRunFrames({"baud", "9600", "--yes"}) + DryRunFrames({"send", "scroll", "新的波特率"})));
    QCOMPARE(heard[0].value("baud").toInt(), startRate);
    QCOMPARE(heard[1].value("baud").toInt(), 9600);
    QCOMPARE(heard[1].value("fields").toObject().value("text").toString(), QStringLiteral("新的波特率"));
    QCOMPARE(SimFinalState(lines).value("baud").toInt(), 9600);
    // The rate stored for the next start, as a local run stores it.
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("3"));
}

QTEST_GUILESS_MAIN(AgentBaudTest)
#include "test_agent_baud.moc"
