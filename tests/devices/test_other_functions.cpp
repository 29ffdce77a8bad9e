// The switch commands of the other functions: what goes out, in how many
// writes, and what stops them.

#include "support/link_rig.h"

#include "devices/other_functions.h"
#include "link/command_frame.h"

#include <QtTest>

using testing::hex;

// Each run of a test that uses the link builds its own LinkRig, so the recorded writes and
// messages belong to that run alone.
class OtherFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    void writes_data();
    void writes();
    void emptyQueueSendsNothing();
    void portFaultIsReported();
    void bootDisplayList();
    void diagnostic_data();
    void diagnostic();
};

using Operation = std::function<devices::SwitchOutcome(testing::LinkRig &)>;
// Lets a function object travel through a test data column. The macro takes the alias because a
// comma in a template argument list would split its arguments, and it has to stand outside any
// class or function.
Q_DECLARE_METATYPE(Operation)

void OtherFunctionsTest::writes_data()
{
    // A row carries the call itself, and writes() later runs it on a new rig. This way commands
    // with different parameters share one test body.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QList<QByteArray>>("writes");
    // The lambdas capture this by value because they run after this function has returned.
    const devlink::Destination queue37{255, hex("03 07")};
    QTest::newRow("display function, queue in the same write")
        << Operation([queue37](testing::LinkRig &rig) {
               return devices::SendDisplayFunction(rig.ctx, testing::ChoiceFor(queue37), devices::CancelScrollPause);
           })
        << QList<QByteArray>{hex("5A 5B FF 13 00 08 02 03 07")};
    // The same kind of queue goes out apart from the command here. The comparison is by list of
    // writes, so joining the two into one would fail although the bytes on the line were the same.
    QTest::newRow("captions off, queue as a second write")
        << Operation([queue37](testing::LinkRig &rig) {
               return devices::SendCaptionsSwitch(rig.ctx, testing::ChoiceFor(queue37), false);
           })
        << QList<QByteArray>{hex("5A 5B FF 19 00 02"), hex("03 07")};
    // A single address with an empty queue, so there is one write and nothing follows it.
    QTest::newRow("restart one address")
        << Operation([](testing::LinkRig &rig) {
               return devices::RestartDevices(rig.ctx, testing::ChoiceFor({5, {}}));
           })
        << QList<QByteArray>{hex("5A 5B 05 15 05 00")};
    QTest::newRow("boot display set, queue")
        << Operation([queue37](testing::LinkRig &rig) {
               return devices::SendBootDisplaySet(rig.ctx, testing::ChoiceFor(queue37), {true, 1});
           })
        << QList<QByteArray>{hex("5A 5B FF 13 01 01 02"), hex("03 07")};
}

void OtherFunctionsTest::writes()
{
    QFETCH(Operation, operation);
    QFETCH(QList<QByteArray>, writes);
    testing::LinkRig rig;
    QCOMPARE(operation(rig), devices::SwitchOutcome::Sent);
    QCOMPARE(rig.port().writes, writes);
    // The port must be closed again after sending, in the one-write and the two-write case alike.
    QVERIFY(!rig.link.isOpen());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void OtherFunctionsTest::emptyQueueSendsNothing()
{
    testing::LinkRig rig;
    QCOMPARE(devices::RestartDevices(rig.ctx, testing::EmptyQueueChoice()), devices::SwitchOutcome::NotSent);
    // No port object was even made, so the empty queue is noticed before the link is opened.
    QCOMPARE(rig.ports.created.size(), 0);
    QCOMPARE(rig.dialogs.texts(),
             QStringList{"你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！"});
}

void OtherFunctionsTest::portFaultIsReported()
{
    testing::LinkRig rig;
    // The fault is set through the setup hook, so it is in place by the time the link tries to
    // open the port.
    rig.ports.setup = [](testing::FakeSerialPort &port) { port.openFault = platform::FaultInvalidPort; };
    QCOMPARE(devices::SendCaptionsSwitch(rig.ctx, testing::ChoiceFor({255, {}}), true),
             devices::SwitchOutcome::PortFault);
    // The operator sees one message, and the caller learns of the fault through the return value.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, QStringLiteral("警告！"));
    QVERIFY(rig.port().writes.isEmpty());
}

// Positions 4 and 9 are the two cancel entries and 10 lies past the end, so these give no value.
// The two real choices checked fit one pattern: 7 is 2 past the second group's start at 5 and
// gives set 2 without saving, while 3 in the first group gives set 3 with saving.
void OtherFunctionsTest::bootDisplayList()
{
    const QStringList items = devices::DisplaySetItems();
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.at(4), QString(21, QLatin1Char(' ')) + QStringLiteral("取消退出"));
    QCOMPARE(items.at(9), items.at(4));
    QVERIFY(!devices::BootDisplayForIndex(4));
    QVERIFY(!devices::BootDisplayForIndex(9));
    QVERIFY(!devices::BootDisplayForIndex(10));
    const auto staticOnlyNotSaved = devices::BootDisplayForIndex(7);
    QVERIFY(staticOnlyNotSaved && !staticOnlyNotSaved->save && staticOnlyNotSaved->set == 2);
    const auto allOnSaved = devices::BootDisplayForIndex(3);
    QVERIFY(allOnSaved && allOnSaved->save && allOnSaved->set == 3);
}

// The length expected depends on the selector: six bytes for 1, one byte for 4. Three bytes for
// selector 1 count as a failure, and no part of them is shown.
void OtherFunctionsTest::diagnostic_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    QTest::newRow("selector 1, six bytes") << 1 << hex("01 02 03 04 05 06") << "010203040506";
    QTest::newRow("selector 4, one byte") << 4 << hex("7F") << "7F";
    QTest::newRow("short reply") << 1 << hex("01 02 03") << "Err";
    QTest::newRow("silent") << 0 << QByteArray() << "Err";
}

void OtherFunctionsTest::diagnostic()
{
    QFETCH(int, selector);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    testing::LinkRig rig;
    rig.ports.setup = [&](testing::FakeSerialPort &port) {
        // The reply is delivered from inside the write, so it is already waiting when the reading
        // starts. With an empty reply the port stays silent, which is the "silent" row.
        port.onWrite = [&port, reply](const QByteArray &) {
            if (!reply.isEmpty())
                port.receive(reply);
        };
    };
    QCOMPARE(devices::ReadDiagnostic(rig.ctx, quint8(selector)), shown);
    // Exactly one write in each row, so a short or missing reply does not lead to a second
    // question.
    QCOMPARE(rig.port().writes, QList<QByteArray>{devlink::DiagnosticCommand(quint8(selector))});
    QVERIFY(!rig.link.isOpen());
}

// No widgets are used here, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(OtherFunctionsTest)
#include "test_other_functions.moc"
