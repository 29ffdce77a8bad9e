// What the operator is told about the port and the destination.

#include "operation/port_faults.h"

#include "link/device_link.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

// The rows give faults as plain numbers and messages as full text, so a change of wording or of a
// fault's value fails here.
class PortFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void faultMessage_data();
    void faultMessage();
    void sessionShowsItsFaultWhenItHappens();
    void destinationMessages_data();
    void destinationMessages();
};

// The last column is the number of portMissing calls expected. Only the missing port resets the
// choice; a busy or vanished port stays chosen.
void PortFaultsTest::faultMessage_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resets");
    QTest::newRow("missing port") << 8002 << QStringLiteral("该串口不存在！") << 1;
    QTest::newRow("busy port") << 8005 << QStringLiteral("串口COM1已被其它程序占用") << 0;
    QTest::newRow("vanished")
        << 9002 << QStringLiteral("串口COM1（/dev/fake1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。")
        << 0;
}

// Each fault gives exactly one error dialog under the same title. The second call, with fault 0,
// must leave the count at one.
void PortFaultsTest::faultMessage()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    QFETCH(int, resets);
    LinkRig rig;
    int reset = 0;
    rig.ctx.portMissing = [&] { ++reset; };
    operation::ShowPortFault(rig.ctx, fault);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(rig.dialogs.messages[0].text, text);
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QCOMPARE(reset, resets);
    operation::ShowPortFault(rig.ctx, 0);   // a sound port says nothing
    QCOMPARE(rig.dialogs.messages.size(), 1);
}

// The fake port takes the first block and fails on the second, so write returns false. close
// returns false as well, although it closes the port, and must not show the fault a second time.
void PortFaultsTest::sessionShowsItsFaultWhenItHappens()
{
    LinkRig rig;
    rig.ports.setup = [](FakeSerialPort &p) { p.failAfterWrites = 1; };
    devlink::PortSession session = operation::PortSessionFor(rig.ctx);
    QVERIFY(session.open());
    QVERIFY(!session.write({{hex("01"), 20}, {hex("02"), 20}}));
    QVERIFY(!session.close());
    // Shown once, before the port closes, as the operator always saw it.
    const QStringList events = rig.trace.events;
    // indexOf with a regular expression wants the whole string to match, hence the .* at the end,
    // and the bar is escaped because it would otherwise separate alternatives. A result of -1
    // would mean that no message was shown.
    const int shown = int(events.indexOf(QRegularExpression("^message 警告！\\|.*已断开连接.*")));
    QVERIFY(shown > 0);
    QCOMPARE(events.mid(shown + 1), (QStringList{"pause 100", "close", "pause 5"}));
    QCOMPARE(rig.dialogs.messages.size(), 1);
}

// An empty text marks a choice that resolves. The two refusals differ in title: the missing
// address has one, the empty queue has none.
void PortFaultsTest::destinationMessages_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("address box empty") << 1 << "" << false << "错误"
                                       << "你选择了“按指定地址”发送方式，但尚未填写设备地址！";
    QTest::newRow("nothing ticked") << 2 << "0" << false << ""
                                    << "你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！";
    QTest::newRow("one ticked") << 2 << "0" << true << "" << "";
    QTest::newRow("one address") << 1 << "7" << false << "" << "";
}

// Address 5 is never ticked and 9 follows the row. With 9 ticked the result is address 255 with a
// queue of the single byte 09; with the single address it is 7 and an empty queue.
void PortFaultsTest::destinationMessages()
{
    QFETCH(int, option);
    QFETCH(QString, address);
    QFETCH(bool, ticked);
    QFETCH(QString, title);
    QFETCH(QString, text);
    LinkRig rig;
    const devlink::DestinationChoice choice{devlink::DestinationOption(option), address,
                                            {{5, false}, {9, ticked}}};
    const auto destination = operation::ResolveOrTell(rig.ctx, choice);
    if (text.isEmpty()) {
        QVERIFY(destination);
        QVERIFY(rig.dialogs.messages.isEmpty());
        QCOMPARE(destination->address, quint8(option == 1 ? 7 : 255));
        QCOMPARE(destination->queueAddresses, option == 2 ? hex("09") : QByteArray());
    } else {
        QVERIFY(!destination);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, title);
        QCOMPARE(rig.dialogs.messages[0].text, text);
    }
}

QTEST_GUILESS_MAIN(PortFaultsTest)
#include "test_port_faults.moc"
