/*
 * Checks that a choice of baud rate or serial port leaves the device link, the traffic on the port
 * and the stored files BTL.TXT and COM.TXT in step. Apart from the status text, the tests call an
 * operation function on a context of fakes, then read back the result, the files, the dialogs and
 * the traced events. ChooseBaud and ChoosePort take a list index, which is also the text stored in
 * the file. At start-up ConfigureLinkAtStartup comes first, turning the files into a link setting
 * without opening anything, and TestPortAtStartup then tries the port index it returned.
 */
#include "operation/link_choices.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace testing;

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test of
// its own: it fills the table from which the slot of the same name runs once per row.
class LinkChoicesTest : public QObject {
    Q_OBJECT
private slots:
    void statusText();
    void baudChangeGoesOutAtOldRateThenPcFollows();
    void baudChangeWithBusyPortSendsNothing();
    void baudChangeThroughNetworkServer();
    void baudListAtStartUpSendsNothing();
    void choosingClosedStoresZeroOnly();
    void choosingPortTestsAndStores();
    void choosingMissingPortShowsTextAndStoresNothing();
    void choosingBusyPortDoesNotStore();
    void startUpCreatesMissingFiles();
    void startUpRestoresStoredChoice_data();
    void startUpRestoresStoredChoice();
    void portTestAtStartUp();
    void portTestAtStartUpKeepsTheStoredPort_data();
    void portTestAtStartUpKeepsTheStoredPort();
};

void LinkChoicesTest::statusText()
{
    QCOMPARE(operation::LinkStatusText("COM1", "115200"),
             QStringLiteral("  串 口：COM1\r\n\r\n  波特率：115200BPS"));
}

// The device can only hear the command at the rate it still uses, so the frame must leave at
// 115200, and the link may move to 9600 only after the port has closed. Index 3 appears three
// times: as the last byte of the frame, as the text in BTL.TXT and as the rate 9600.
void LinkChoicesTest::baudChangeGoesOutAtOldRateThenPcFollows()
{
    LinkRig rig;
    rig.link.setBaudRate(115200);
    // Drops what the set-up itself traced, so that the exact list below holds only what ChooseBaud
    // causes.
    rig.trace.events.clear();
    const auto r = operation::ChooseBaud(rig.ctx, 3, false);
    QVERIFY(r.sent);
    QVERIFY(r.closeBaudList);
    QCOMPARE(rig.port().writes, QList<QByteArray>{hex("5A 5B FF 17 77 03")});
    QCOMPARE(rig.port().writeBauds, QList<int>{115200});
    QCOMPARE(rig.file("BTL.TXT"), QStringLiteral("3"));
    QCOMPARE(rig.link.baudRate(), 9600);
    QCOMPARE(rig.trace.events,
             (QStringList{"baud 115200", "open /dev/fake1", "pause 2", "write 5A5BFF177703", "pause 2",
                          "flash 操作完成 1000", "pause 1000", "pause 100", "close", "pause 5",
                          "baud 9600"}));
}

// When the port cannot be opened the device never hears the command, so neither the stored index
// nor the link's rate may change. The baud list closes all the same.
void LinkChoicesTest::baudChangeWithBusyPortSendsNothing()
{
    LinkRig rig;
    // The fault has to be in place before the call, because no fake port exists until the
    // operation asks for one.
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultPortInUse; };
    const auto r = operation::ChooseBaud(rig.ctx, 0, false);
    QVERIFY(!r.sent);
    QVERIFY(r.closeBaudList);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("串口COM1已被其它程序占用")});
    QCOMPARE(rig.file("BTL.TXT"), QStringLiteral("<missing>"));
    QCOMPARE(rig.link.baudRate(), 115200);
}

// Builds its own parts instead of a LinkRig because the port name must be a tcp address. The frame
// is the same as on a local port, with index 6 for 57600, but one information message is added,
// since changing the PC's side cannot change the rate on the server.
void LinkChoicesTest::baudChangeThroughNetworkServer()
{
    Trace trace;
    FakeClock clock(&trace);
    FakePortFactory ports(clock, &trace);
    ScriptedDialogs dialogs;
    RecordingPrompts prompts(clock);
    QTemporaryDir dir;
    settings::SettingsStore settings(dir.path());
    // The function maps a port number to a name; here every number leads to the same server.
    devlink::DeviceLink link(ports, clock, [](int) { return QStringLiteral("tcp://127.0.0.1:4001"); });
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
    QVERIFY(operation::ChooseBaud(ctx, 6, false).sent);
    QCOMPARE(ports.last->writes, QList<QByteArray>{hex("5A 5B FF 17 77 06")});
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].icon, platform::MessageIcon::Information);
    QCOMPARE(dialogs.messages[0].text,
             QStringLiteral("设备已改为57600BPS。网络串口服务器的串口速率不会随之改变，"
                            "请在服务器上把串口速率也设为57600BPS。"));
}

// The third argument marks a selection made while the window starts. It must not send, or each
// start would issue a baud command to the device.
void LinkChoicesTest::baudListAtStartUpSendsNothing()
{
    LinkRig rig;
    const auto r = operation::ChooseBaud(rig.ctx, 2, true);
    QVERIFY(!r.sent);
    QVERIFY(rig.ports.created.isEmpty());
}

// Index 0 means closed. It goes into COM.TXT, but the link keeps port 5 and no port is opened,
// since there is nothing to test.
void LinkChoicesTest::choosingClosedStoresZeroOnly()
{
    LinkRig rig;
    rig.link.setPortNumber(5);
    const auto r = operation::ChoosePort(rig.ctx, 0, false);
    QVERIFY(r.stored);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("0"));
    QCOMPARE(rig.link.portNumber(), 5);
    QVERIFY(rig.ports.created.isEmpty());
}

// A port is stored after one trial opening and closing. Nothing is written, so a connected device
// sees no frame from the test.
void LinkChoicesTest::choosingPortTestsAndStores()
{
    LinkRig rig;
    const auto r = operation::ChoosePort(rig.ctx, 4, false);
    QVERIFY(r.stored);
    QVERIFY(r.hidePortList);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("4"));
    QCOMPARE(rig.port().opens, 1);
    QCOMPARE(rig.port().closes, 1);
    QVERIFY(rig.port().writes.isEmpty());
}

// The file starts with 2 and port 9 is refused, yet it ends with 0: the callback stores the closed
// choice from inside the outer call. The outer result still has to report that port 9 was not
// stored.
void LinkChoicesTest::choosingMissingPortShowsTextAndStoresNothing()
{
    LinkRig rig;
    rig.settings.ensureFolder();
    rig.settings.writeFile("COM.TXT", "2");
    bool reset = false;
    rig.ctx.portMissing = [&] {
        reset = true;
        operation::ChoosePort(rig.ctx, 0, false);   // what the window does
    };
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    const auto r = operation::ChoosePort(rig.ctx, 9, false);
    QVERIFY(!r.stored);
    QVERIFY(reset);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("该串口不存在！")});
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("0"));
}

// Unlike a missing port, a busy one may be free again later, so the old choice stays in the file
// and no reset takes place.
void LinkChoicesTest::choosingBusyPortDoesNotStore()
{
    LinkRig rig;
    rig.settings.ensureFolder();
    rig.settings.writeFile("COM.TXT", "2");
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultPortInUse; };
    rig.link.setPortNumber(2);
    const auto r = operation::ChoosePort(rig.ctx, 3, false);
    QVERIFY(!r.stored);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("串口COM3已被其它程序占用")});
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("2"));
    // The link stays on the port still stored, so the next send goes where
    // the status says.
    QCOMPARE(rig.link.portNumber(), 2);
}

// Without files the defaults are port 1 and baud index 7, which is 115200. Both are written back
// at once, so the next start finds them.
void LinkChoicesTest::startUpCreatesMissingFiles()
{
    LinkRig rig;
    const auto r = operation::ConfigureLinkAtStartup(rig.ctx);
    QCOMPARE(r.portIndex, 1);
    QCOMPARE(r.baudIndex, 7);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("1"));
    QCOMPARE(rig.file("BTL.TXT"), QStringLiteral("7"));
    QCOMPARE(rig.link.baudRate(), 115200);
    QVERIFY(rig.ports.created.isEmpty());   // nothing is opened or sent
}

// The rows cover both ends of the ranges: port 12 is accepted and 13 is not, baud index 7 is the
// last and 8 is not. A refused value falls back to its own default, 1 or 7, and a trailing line
// end is ignored.
void LinkChoicesTest::startUpRestoresStoredChoice_data()
{
    QTest::addColumn<QString>("com");
    QTest::addColumn<QString>("btl");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("rate");
    QTest::newRow("COM3 at 9600") << "3" << "3" << 3 << 3 << 9600;
    QTest::newRow("closed at 1200") << "0" << "0" << 0 << 0 << 1200;
    QTest::newRow("line end after value") << "12\r\n" << "6\r\n" << 12 << 6 << 57600;
    QTest::newRow("out of range falls back") << "13" << "8" << 1 << 7 << 115200;
    QTest::newRow("garbage falls back") << "\x01\xff" << "abc" << 1 << 7 << 115200;
}

void LinkChoicesTest::startUpRestoresStoredChoice()
{
    QFETCH(QString, com);
    QFETCH(QString, btl);
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(int, rate);
    LinkRig rig;
    rig.settings.ensureFolder();
    rig.settings.writeFile("com.txt", com);   // written on Windows in another case
    rig.settings.writeFile("BTL.TXT", btl);
    const auto r = operation::ConfigureLinkAtStartup(rig.ctx);
    QCOMPARE(r.portIndex, port);
    QCOMPARE(r.baudIndex, baud);
    QCOMPARE(rig.link.baudRate(), rate);
    // Index 0 is a closed port and not a number for the link, so the link's port is compared only
    // for real ports.
    if (port > 0)
        QCOMPARE(rig.link.portNumber(), port);
    QVERIFY(rig.ports.created.isEmpty());
    // Kept its name (asked of the listing: Windows finds either spelling).
    const QStringList files = QDir(rig.settings.folder()).entryList(QDir::Files);
    QVERIFY2(files.contains(QStringLiteral("com.txt")) && !files.contains(QStringLiteral("COM.TXT")),
             qPrintable(files.join(QLatin1Char(' '))));
}

// Index 0 creates no port at all. The two pauses of 5 belong to the opening and the closing; the
// pause of 100 seen after a write must not appear here.
void LinkChoicesTest::portTestAtStartUp()
{
    LinkRig rig;
    operation::TestPortAtStartup(rig.ctx, 0);
    QVERIFY(rig.ports.created.isEmpty());
    // A sound port: opened, let settle, closed; nothing was written, so
    // there is no output to wait for before closing.
    operation::TestPortAtStartup(rig.ctx, 1);
    QCOMPARE(rig.port().opens, 1);
    QCOMPARE(rig.port().closes, 1);
    QVERIFY(rig.port().writes.isEmpty());
    QCOMPARE(rig.clock.pauses, (QList<int>{5, 5}));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.link.isOpen());

    LinkRig missing;
    missing.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    operation::TestPortAtStartup(missing.ctx, 1);
    QCOMPARE(missing.dialogs.texts(), QStringList{QStringLiteral("该串口不存在！")});
}

// The third column counts calls of storedPortMissing: one for a missing port, none for a busy one.
void LinkChoicesTest::portTestAtStartUpKeepsTheStoredPort_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("closedForThisRun");
    QTest::newRow("missing") << int(platform::FaultInvalidPort) << QStringLiteral("该串口不存在！") << 1;
    QTest::newRow("busy") << int(platform::FaultPortInUse) << QStringLiteral("串口COM4已被其它程序占用") << 0;
}

// A port that is missing at start-up, for instance an unplugged converter, must not cost the
// operator the stored choice. So TestPortAtStartup has to report through storedPortMissing and
// leave portMissing alone.
void LinkChoicesTest::portTestAtStartUpKeepsTheStoredPort()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    QFETCH(int, closedForThisRun);
    LinkRig rig;
    rig.settings.ensureFolder();
    QVERIFY(rig.settings.writeFile("COM.TXT", "4"));
    int missing = 0;
    int stored = 0;
    // Acts as a trap: if the start-up test called this, ChoosePort would overwrite the 4 in
    // COM.TXT with 0, and both the counter and the file would show it.
    rig.ctx.portMissing = [&] {
        ++missing;
        operation::ChoosePort(rig.ctx, 0, false);   // what the window does for a choice
    };
    rig.ctx.storedPortMissing = [&] { ++stored; };
    rig.ports.setup = [fault](FakeSerialPort &p) { p.openFault = fault; };
    const auto restore = operation::ConfigureLinkAtStartup(rig.ctx);
    QCOMPARE(restore.portIndex, 4);
    operation::TestPortAtStartup(rig.ctx, restore.portIndex);
    QCOMPARE(rig.ports.created, QStringList{"/dev/fake4"});
    QCOMPARE(rig.dialogs.texts(), QStringList{text});
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(stored, closedForThisRun);
    QCOMPARE(missing, 0);
    // The next start tries the same port again.
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("4"));
    QCOMPARE(rig.link.portNumber(), 4);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_GUILESS_MAIN(LinkChoicesTest)
#include "test_link_choices.moc"
