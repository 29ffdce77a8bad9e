// The device scan through the program's real link and clock against
// captionsim on a pseudo-terminal: devices 2 and 4 on the line, 1 to 4 ticked.

#include "support/fakes.h"
#include "support/sim_process.h"

#include "devices/device_scan.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Runs ScanDevices with the real link, clock and port factory, while dialogs and prompts are test
// doubles that record what they are given. The result is checked from three sides: the returned
// lists, the report text built from them, and the frames and replies logged by captionsim. The log
// can be read only after the scan, when finish() ends the process.
class DeviceScanE2eTest : public QObject {
    Q_OBJECT
private slots:
    void scanOverAPseudoTerminal();
};

void DeviceScanE2eTest::scanOverAPseudoTerminal()
{
    testing::SimProcess sim({"-a", "2", "-a", "4"});
    QVERIFY(sim.ok());
    const QString pty = sim.pty();

    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    // Whatever number is asked for, the link opens the pseudo-terminal, so port 1 is just a label.
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    link.setPortNumber(1);
    testing::ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts(clock);
    QTemporaryDir dir;
    // The settings live below the temporary directory, which is declared first and so outlasts
    // them.
    settings::SettingsStore settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")));
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};

    devlink::Destination queue;
    queue.queueAddresses = testing::hex("01 02 03 04");
    QList<quint8> asked;
    const devices::ScanResult result = devices::ScanDevices(ctx, queue, [&](int, int, quint8 address) {
        asked << address;
        return true;
    });

    // Addresses that stay silent are a normal result, not a fault, and raise no message.
    QCOMPARE(result.fault, 0);
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(asked, (QList<quint8>{1, 2, 3, 4}));
    QCOMPARE(result.connected, (QList<quint8>{2, 4}));
    QCOMPARE(result.missing, (QList<quint8>{1, 3}));
    const QStringList report = devices::ScanReportText(result).split(QStringLiteral("\r\n"));
    QCOMPARE(report.mid(0, 7), (QStringList{"您共选择了4个设备", "已连接设备：2个", "未连接设备：2个", "",
                                            "已连接设备地址码包括：[2]、[4]、", "",
                                            "未连接设备地址码包括：[1]、[3]、"}));
    // The test never opens or closes the link; the scan does both itself.
    QVERIFY(!link.isOpen());

    // The device heard the four probes in order and answered two of them.
    const QList<QJsonObject> lines = sim.finish();
    const QList<QJsonObject> frames = testing::SimLinesOfType(lines, "frame");
    QCOMPARE(frames.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(frames[i].value("cmd").toString(), QStringLiteral("0x16"));
        QCOMPARE(frames[i].value("addr").toInt(), i + 1);
        // For i = 1 this gives 5A5B02160102. The fixed 0 before the digit holds only for addresses
        // below 10.
        QCOMPARE(frames[i].value("header").toString(), QStringLiteral("5A5B0") + QString::number(i + 1) + QStringLiteral("160102"));
    }
    QCOMPARE(frames[1].value("to").toArray(), QJsonArray{2});
    QCOMPARE(frames[3].value("to").toArray(), QJsonArray{4});
    // A probe nobody owns is still logged as a frame, but with no receiver.
    QVERIFY(frames[0].value("to").toArray().isEmpty());
    const QList<QJsonObject> replies = testing::SimLinesOfType(lines, "reply");
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies[0].value("bytes").toString(), QStringLiteral("02"));
    QCOMPARE(replies[1].value("bytes").toString(), QStringLiteral("04"));
}

QTEST_MAIN(DeviceScanE2eTest)
#include "test_device_scan.moc"
