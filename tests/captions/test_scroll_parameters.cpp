/*
 * Checks how scroll caption settings become bytes on the link and a hex record in GDCS.txt, and
 * how that record is read back. QtTest runs a slot that has a matching _data function once per
 * row, so the rows hold the cases and the slot holds the check. Sending goes through a LinkRig
 * built afresh inside the test, whose trace, port writes, dialogs and settings files show what
 * happened. Loading is given the caller's current values, because a missing or damaged record
 * resets list indices to their defaults but leaves the vertical position as the caller had it.
 */
#include "captions/scroll_parameters.h"
#include "link/hex_text.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace captions;
using namespace testing;

namespace {
devlink::DestinationChoice toAddress(quint8 address)
{
    return ChoiceFor(devlink::Destination{address, {}});
}
ScrollPanelValues example()
{
    ScrollPanelValues v;   // default lists, 555, 30, "保存" ticked
    return v;
}
} // namespace

Q_DECLARE_METATYPE(captions::ScrollPanelValues)

class ScrollParametersTest : public QObject {
    Q_OBJECT
private slots:
    void lists_data();
    void lists();
    void exampleToAddressFive();
    void blockBytes_data();
    void blockBytes();
    void withoutSaveNoFile();
    void refused_data();
    void refused();
    void emptyQueueSendsAndStoresNothing();
    void loadWithoutFileGivesDefaults();
    void loadReadsRecord();
    void damagedRecord_data();
    void damagedRecord();
};

// The sizes matter beyond display: damagedRecord expects an index equal to the size to be refused,
// for example 25 for the 25 repetition entries.
void ScrollParametersTest::lists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("byDefault");
    QTest::newRow("repetitions") << 0 << 25 << "1次" << "不停滚动" << "不停滚动";
    QTest::newRow("brightness") << 1 << 4 << "字符最亮" << "字符最暗" << "字符较暗";
    QTest::newRow("bar effect") << 2 << 7 << "⒈灰透明背景A" << "⒎无背景全透明" << "⒌黑背景覆盖";
    QTest::newRow("bar above") << 3 << 46 << "0" << "45" << "10";
    QTest::newRow("bar below") << 4 << 46 << "0" << "45" << "25";
    QTest::newRow("speed") << 5 << 16 << "最快" << "最慢" << "11";
    QTest::newRow("offset") << 6 << 64 << "0" << "63" << "1";
    QTest::newRow("video") << 7 << 8 << "外部视频输入" << "内部视频黄屏" << "外部视频输入";
    QTest::newRow("video cycle") << 8 << 19 << "内部视频黑屏" << "循环切换60秒" << "循环切换5秒";
}

void ScrollParametersTest::lists()
{
    QFETCH(int, list);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, byDefault);
    const QStringList items = ScrollListItems(list);
    QCOMPARE(items.size(), count);
    QCOMPARE(items.first(), first);
    QCOMPARE(items.last(), last);
    // Goes from the default index to its text, so an entry inserted ahead of the default fails
    // here even when the index itself is unchanged.
    QCOMPARE(items.at(DefaultScrollListIndices()[size_t(list)]), byDefault);
    if (list == Speed)
        QCOMPARE(items.at(8), QStringLiteral("8(默认)"));
    // The steps widen from index 19, so an index cannot be turned into a count by adding one: 23
    // means 100 times and 24 means scrolling without end.
    if (list == Repetitions)
        QCOMPARE(items.mid(19, 5), (QStringList{"20次", "30次", "40次", "50次", "100次"}));
}

void ScrollParametersTest::exampleToAddressFive()
{
    LinkRig rig;
    QVERIFY(SendScrollParameters(rig.ctx, example(), toAddress(5)));
    // The trace fixes the order as well as the content. The second write holds 1A (repetition
    // index 24 plus 2), 022B (position 555), 02, 04, 0A, 19, 0B, then 04 (offset 1 times 4), 00,
    // 01 (save) and 001E (30 seconds).
    QCOMPARE(rig.trace.events,
             (QStringList{"baud 115200", "open /dev/fake1", "pause 5",
                          "pause 2", "write 5A5B052000", "pause 2", "pause 5",
                          "pause 2", "write 1A022B02040A190B0400" "01001E", "pause 2",
                          "flash 设置完成！ 1000", "pause 1000", "pause 100", "close", "pause 5"}));
    // The record keeps plain list indices: 18 is 24 where the block sends 1A, and the offset is
    // 01, not 04. It ends with the video cycle index 07 and holds neither pause nor save flag.
    QCOMPARE(rig.file("GDCS.txt"), QStringLiteral("18022B02040A190B010007"));
}

void ScrollParametersTest::blockBytes_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("block");
    // The byte follows the list index, not the count: index 2 goes out as 2 + 2 = 4, and index 23
    // as 25, which is 0x19.
    QTest::newRow("3 times sent as 4") << 0 << 2 << "30" << "04022B02040A190B040001001E";
    QTest::newRow("100 times sent as 25") << 0 << 23 << "30" << "19022B02040A190B040001001E";
    // 63 * 4 = 252 (FC), so the last entry still fits in one byte.
    QTest::newRow("offset 63 sent as 252") << 6 << 63 << "30" << "1A022B02040A190BFC0001001E";
    // The pause takes two bytes, high byte first: 60000 is EA60. Index 24 is the default, so only
    // the pause differs from the example.
    QTest::newRow("pause 60000") << 0 << 24 << "60000" << "1A022B02040A190B040001EA60";
    QTest::newRow("pause 0") << 0 << 24 << "0" << "1A022B02040A190B0400010000";
}

void ScrollParametersTest::blockBytes()
{
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, pause);
    QFETCH(QString, block);
    LinkRig rig;
    ScrollPanelValues v = example();
    v.lists[size_t(list)] = index;
    v.pauseSeconds = pause;
    QVERIFY(SendScrollParameters(rig.ctx, v, toAddress(5)));
    QCOMPARE(devlink::toHexText(rig.port().writes.at(1)), block);
}

void ScrollParametersTest::withoutSaveNoFile()
{
    LinkRig rig;
    ScrollPanelValues v = example();
    v.save = false;
    QVERIFY(SendScrollParameters(rig.ctx, v, toAddress(255)));
    // Against the example block only the byte before the pause changes, from 01 to 00.
    QCOMPARE(devlink::toHexText(rig.port().writes.at(1)), QStringLiteral("1A022B02040A190B040000001E"));
    QCOMPARE(rig.file("GDCS.txt"), QStringLiteral("<missing>"));
}

void ScrollParametersTest::refused_data()
{
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty vertical position") << "" << "30" << "滚动垂直位置的参数不能为空";
    QTest::newRow("negative vertical position") << "-1" << "30" << "滚动垂直位置不能为负数";
    QTest::newRow("empty pause") << "555" << "" << "循环间歇时间的参数不能为空";
    QTest::newRow("negative pause") << "555" << "-30" << "循环间隔时间必须为0-60000的十进制数";
}

void ScrollParametersTest::refused()
{
    QFETCH(QString, vertical);
    QFETCH(QString, pause);
    QFETCH(QString, message);
    LinkRig rig;
    ScrollPanelValues v = example();
    v.verticalPosition = vertical;
    v.pauseSeconds = pause;
    QVERIFY(!SendScrollParameters(rig.ctx, v, toAddress(5)));
    // The message has to be the sole event, so the checks must run before the port is touched; a
    // baud or open entry ahead of it would fail the comparison.
    QCOMPARE(rig.trace.events, QStringList{"message 错误|" + message});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QCOMPARE(rig.file("GDCS.txt"), QStringLiteral("<missing>"));
}

void ScrollParametersTest::emptyQueueSendsAndStoresNothing()
{
    LinkRig rig;
    const devlink::DestinationChoice emptyQueue = EmptyQueueChoice();
    // The panel values are valid here, so the refusal can only come from the destination.
    QVERIFY(!SendScrollParameters(rig.ctx, example(), emptyQueue));
    QCOMPARE(rig.dialogs.texts(), QStringList{devlink::kQueueEmptyText});
    QVERIFY(rig.ports.created.isEmpty());
    QCOMPARE(rig.file("GDCS.txt"), QStringLiteral("<missing>"));
}

void ScrollParametersTest::loadWithoutFileGivesDefaults()
{
    LinkRig rig;
    ScrollPanelValues current;
    // Each index differs from its default, so a list that was not reset would show up.
    current.lists = {3, 0, 0, 0, 0, 0, 0, 3, 3};
    current.verticalPosition = "123";
    current.pauseSeconds = "9";
    current.save = false;
    ScrollPanelValues expected = current;
    expected.lists = DefaultScrollListIndices();
    QCOMPARE(LoadScrollParameters(rig.settings, current), expected);
}

void ScrollParametersTest::loadReadsRecord()
{
    LinkRig rig;
    rig.settings.ensureFolder();
    // Written over two lines by hand: the lines are joined.
    rig.settings.writeFile("gdcs.TXT", "0201F4030619\r\n2D0F3F0612");
    ScrollPanelValues current;
    current.pauseSeconds = "9";
    const ScrollPanelValues v = LoadScrollParameters(rig.settings, current);
    // Joined, the record reads 02, 01F4 (500), 03, 06, 19 (25), 2D (45), 0F (15), 3F (63), 06, 12
    // (18). The position sits between the first and second list; the pause is not stored, so the
    // caller's 9 stays.
    QCOMPARE(v.lists, (ScrollListIndices{2, 3, 6, 25, 45, 15, 63, 6, 18}));
    QCOMPARE(v.verticalPosition, QStringLiteral("500"));
    QCOMPARE(v.pauseSeconds, QStringLiteral("9"));
}

void ScrollParametersTest::damagedRecord_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<ScrollListIndices>("lists");
    QTest::addColumn<QString>("vertical");
    const ScrollListIndices d = DefaultScrollListIndices();
    QTest::newRow("empty file") << "" << d << "70";
    QTest::newRow("short record keeps what it holds")
        << "0201F403" << ScrollListIndices{2, 3, d[2], d[3], d[4], d[5], d[6], d[7], d[8]} << "500";
    // An unreadable pair falls back alone, and the pairs after it keep their places.
    QTest::newRow("not hexadecimal") << "ZZ01F4030619XX0F3F0612"
                                     << ScrollListIndices{d[0], 3, 6, 25, d[4], 15, 63, 6, 18} << "500";
    // Most of these pairs equal the size of their list, one past the last index: 19 is 25 of 25,
    // 2E is 46 of 46. The position 0260 is 608, so the caller's 70 stays.
    QTest::newRow("outside the lists, position above 590")
        << "190260040719" "2E100108FF" << ScrollListIndices{d[0], d[1], d[2], 25, d[4], d[5], 1, d[7], d[8]}
        << "70";
    QTest::newRow("lower case digits") << "18022b02040a190b010007" << d << "555";
}

void ScrollParametersTest::damagedRecord()
{
    QFETCH(QString, digits);
    QFETCH(ScrollListIndices, lists);
    QFETCH(QString, vertical);
    ScrollPanelValues current;
    current.lists = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    current.verticalPosition = "70";
    const ScrollPanelValues v = ReadScrollParametersRecord(digits, current);
    QCOMPARE(v.lists, lists);
    QCOMPARE(v.verticalPosition, vertical);
}

QTEST_GUILESS_MAIN(ScrollParametersTest)
#include "test_scroll_parameters.moc"
