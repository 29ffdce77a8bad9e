/*
 * Checks how a scroll message is stored in one of the device's slots and how the slot file on the
 * computer records it. Tests of the whole path run StoreBootScroll on a LinkRig with a fake serial
 * port and compare the bytes written, the waiting between blocks, the messages shown and the file
 * left behind. The others call the helpers for labels, record text and slot lines directly. Tests
 * that store or record build a rig of their own, so no port or file carries over.
 */
#include "captions/boot_scroll.h"
#include "link/hex_text.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace captions;
using namespace testing;

namespace {
devlink::DestinationChoice fixed(const devlink::Destination &d)
{
    return ChoiceFor(d);
}
// The breaks stand between the lines only, so the last line has none; rows that need one add it
// themselves.
QString numberedLines(int count)
{
    QStringList l;
    for (int i = 1; i <= count; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l.join("\r\n");
}
} // namespace

class BootScrollTest : public QObject {
    Q_OBJECT
private slots:
    void welcomeToBroadcast();
    void eachBlockLeavesBeforeTheNext();
    void queueGoesAsItsOwnBlock();
    void refused_data();
    void refused();
    void emptyQueueLeavesSlotFile();
    void faultWhileDrainingRecordsNothing();
    void slotLabels();
    void recordText_data();
    void recordText();
    void slotFile_data();
    void slotFile();
};

void BootScrollTest::welcomeToBroadcast()
{
    LinkRig rig;
    QVERIFY(StoreBootScroll(rig.ctx, QStringLiteral("欢迎"), 0, 1, fixed({255, {}})));
    // The 08 in the first block matches the length of the second, which is 8 bytes. The 04 in the
    // second counts the text behind it: two characters of two bytes each in GBK.
    QCOMPARE(rig.port().writes, (QList<QByteArray>{hex("5A 5B FF 80 00 00 00 08 00 01"),
                                                   hex("FE 00 00 04 BB B6 D3 AD")}));
    QVERIFY(rig.prompts.shown.isEmpty());   // the store shows no prompt
    QVERIFY(!rig.port().isOpen());
    // Storing to slot 1 with no file present creates all 16 lines, the other fifteen with the text
    // for an unknown slot.
    QStringList expected{QStringLiteral("[01]:欢迎")};
    for (int slot = 2; slot <= 16; ++slot)
        expected << QStringLiteral("[%1]:计算机无信息记录(设备端未知)").arg(slot, 2, 10, QLatin1Char('0'));
    QCOMPARE(rig.file("ZhKj16.TXT"), expected.join("\r\n"));
}

void BootScrollTest::eachBlockLeavesBeforeTheNext()
{
    LinkRig rig;
    QList<qint64> queuedAtWrite;
    rig.ports.setup = [&](FakeSerialPort &p) {
        // The queue is noted before the new bytes are added, so a nonzero entry would show a block
        // sent on top of an unfinished one.
        p.onWrite = [&p, &queuedAtWrite](const QByteArray &bytes) {
            queuedAtWrite << p.outputQueued;
            p.outputQueued += bytes.size();
        };
    };
    // The port sends 4 bytes in each pause.
    rig.clock.onPause = [&] {
        // A 10-byte block drains as 10, 6, 2, 0, so it takes three pauses; qMax stops the count at
        // zero. Pauses before a port exists have nothing to drain.
        if (rig.ports.last)
            rig.ports.last->outputQueued = qMax<qint64>(0, rig.ports.last->outputQueued - 4);
    };
    // The address queue makes a block of its own between the header and the text, which gives
    // three writes and two waits to check.
    QVERIFY(StoreBootScroll(rig.ctx, QString(30, QChar(0x4E2D)), 1, 1, fixed({255, hex("01 02 03")})));
    QCOMPARE(rig.port().writes.size(), 3);
    QCOMPARE(queuedAtWrite, (QList<qint64>{0, 0, 0}));
}

void BootScrollTest::queueGoesAsItsOwnBlock()
{
    LinkRig rig;
    QVERIFY(StoreBootScroll(rig.ctx, QStringLiteral("A"), 1, 1, fixed({255, hex("03 0A C8")})));
    // The 03 in the header is the number of queue bytes, and 06 is the length of the text block
    // alone, without the queue. The letter A goes out as A3 C1, its full-width form in GBK.
    QCOMPARE(rig.port().writes, (QList<QByteArray>{hex("5A 5B FF 80 00 01 00 06 03 01"), hex("03 0A C8"),
                                                   hex("FE 00 00 02 A3 C1")}));
}

void BootScrollTest::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "还没有添加滚动信息";
    // Each character takes two bytes, or four hex digits, so 2001 of them make 8004, one character
    // past the limit.
    QTest::newRow("over 8000 hex digits") << QString(2001, QChar(0x4E2D)) << "输入的信息太长了";
}

void BootScrollTest::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    LinkRig rig;
    QVERIFY(!StoreBootScroll(rig.ctx, text, 0, 1, fixed({255, {}})));
    // The whole trace is compared, so a second message or another traced event would fail the test
    // too.
    QCOMPARE(rig.trace.events, QStringList{"message 错误|" + message});
    QCOMPARE(rig.file("ZhKj16.TXT"), QStringLiteral("<missing>"));
}

void BootScrollTest::emptyQueueLeavesSlotFile()
{
    LinkRig rig;
    const devlink::DestinationChoice emptyQueue = EmptyQueueChoice();
    QVERIFY(!StoreBootScroll(rig.ctx, QStringLiteral("欢迎"), 0, 1, emptyQueue));
    // An empty queue has to be turned down before a port is even created, not after opening one.
    QVERIFY(rig.ports.created.isEmpty());
    QCOMPARE(rig.file("ZhKj16.TXT"), QStringLiteral("<missing>"));
}

void BootScrollTest::faultWhileDrainingRecordsNothing()
{
    LinkRig rig;
    rig.ports.setup = [](FakeSerialPort &p) {
        p.onWrite = [&p](const QByteArray &) {
            // Without an address queue the store writes two blocks, so the port goes away at the
            // last one. The store must still notice, show one serial error and leave the slot file
            // unwritten.
            if (p.writes.size() == 2)
                p.vanish();
        };
    };
    QVERIFY(!StoreBootScroll(rig.ctx, QStringLiteral("欢迎"), 0, 1, fixed({255, {}})));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    QCOMPARE(rig.file("ZhKj16.TXT"), QStringLiteral("<missing>"));
}

void BootScrollTest::slotLabels()
{
    QCOMPARE(SlotLabel(1), QStringLiteral("[01]:"));
    QCOMPARE(SlotLabel(9), QStringLiteral("[09]:"));
    QCOMPARE(SlotLabel(10), QStringLiteral("[10]:"));
    QCOMPARE(SlotLabel(16), QStringLiteral("[16]:"));
}

void BootScrollTest::recordText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("record");
    QTest::newRow("short") << "欢迎" << "欢迎";
    // The two breaks with the empty line between them become one space, and the space at the end
    // goes.
    QTest::newRow("lines on one line") << "第一行\r\n\r\n第二行 " << "第一行 第二行";
    // Forty characters are cut to the first thirty, and the ellipsis comes on top of those.
    QTest::newRow("long message keeps its beginning")
        << QString(40, QChar(0x4E2D)) << QString(30, QChar(0x4E2D)) + "…";
}

void BootScrollTest::recordText()
{
    QFETCH(QString, message);
    QFETCH(QString, record);
    QCOMPARE(SlotRecordText(message), record);
}

void BootScrollTest::slotFile_data()
{
    QTest::addColumn<QString>("existing");   // "<none>": no file
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("written");
    QStringList full;
    for (int s = 1; s <= 16; ++s)
        full << QStringLiteral("[%1]:计算机无信息记录(设备端未知)").arg(s, 2, 10, QLatin1Char('0'));
    QStringList fullSet3 = full;
    // Slots count from 1 and the list from 0, so index 2 is slot 3.
    fullSet3[2] = "[03]:R";
    QTest::newRow("no file, slot 3") << "<none>" << 3 << fullSet3.join("\r\n");
    // A file with all 16 lines ends without a break, unlike the shorter file in the next row.
    QTest::newRow("16 lines, last slot") << numberedLines(16) << 16
                                         << numberedLines(15) + "\r\n[16]:R";
    QTest::newRow("fewer lines each end with a break")
        << numberedLines(3) << 2 << "line 1\r\n[02]:R\r\nline 3\r\n";
    // The file stays as it was, yet RecordSlot must still return true, since slotFile checks that
    // for every row.
    QTest::newRow("slot beyond a short file is not recorded")
        << numberedLines(3) + "\r\n" << 5 << numberedLines(3) + "\r\n";
    QTest::newRow("more than 16 lines are kept")
        << numberedLines(18) << 1 << "[01]:R\r\n" + numberedLines(18).section("\r\n", 1);
}

void BootScrollTest::slotFile()
{
    QFETCH(QString, existing);
    QFETCH(int, slot);
    QFETCH(QString, written);
    LinkRig rig;
    rig.settings.ensureFolder();
    // The file is written under a lower-case name and read back below under a mixed-case one, so
    // both spellings have to reach the same file.
    if (existing != "<none>")
        rig.settings.writeFile("zhkj16.txt", existing);
    QVERIFY(RecordSlot(rig.settings, slot, "R"));
    QCOMPARE(rig.file("ZhKj16.TXT"), written);
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(BootScrollTest)
#include "test_boot_scroll.moc"
