/*
 * Pins the order and size of the choice lists and the lookup of a stored font. Positions matter as
 * much as texts, because the no-change constants must point at the neutral item of their lists.
 * The tests share no state, so their order is free.
 */
#include "pictures/picture_lists.h"

#include <QtTest>

using namespace pictures;

class PictureListsTest : public QObject {
    Q_OBJECT
private slots:
    void fontsInThreePasses();
    void storedFontNotInstalled();
    void heightItems();
    void verticalShiftItems();
    void messageLists();
};

void PictureListsTest::messageLists()
{
    const QStringList offsets = MessageOffsetItems();
    QCOMPARE(offsets.size(), 41);
    QCOMPARE(offsets.first(), QStringLiteral("上移20"));
    QCOMPARE(offsets.at(19), QStringLiteral("上移1"));
    // Twenty steps each way around one neutral item make 41, so the constant has to be index 20.
    QCOMPARE(offsets.at(kMessageNoChangeIndex), QStringLiteral("原形"));
    QCOMPARE(offsets.at(21), QStringLiteral("下移1"));
    QCOMPARE(offsets.last(), QStringLiteral("下移20"));
    const QStringList zooms = MessageZoomItems();
    QCOMPARE(zooms.size(), 41);
    QCOMPARE(zooms.first(), QStringLiteral("缩小20"));
    QCOMPARE(zooms.at(kMessageNoChangeIndex), QStringLiteral("原形"));
    QCOMPARE(zooms.last(), QStringLiteral("放大20"));
    QCOMPARE(MessageSizeItems(), (QStringList{"大号", "小号"}));
    const QStringList slotItems = MessageSlotItems();
    QCOMPARE(slotItems.size(), 30);
    QCOMPARE(slotItems.first(), QStringLiteral("1"));
    QCOMPARE(slotItems.last(), QStringLiteral("30"));
}

void PictureListsTest::fontsInThreePasses()
{
    // Each group keeps the installed order, and the empty name is dropped. Comparing whole strings
    // would put "~Tilde" after "~" and so into the leading group.
    const QStringList installed{"Arial", "@SimSun", "宋体", "~Tilde", "DejaVu Sans", "@宋体", "黑体", "!Bang", ""};
    // "~" itself sorts with the plain names: only names after it come first.
    QCOMPARE(FontListItems(installed),
             (QStringList{"宋体", "黑体", "Arial", "~Tilde", "DejaVu Sans", "!Bang", "@SimSun", "@宋体"}));
    QCOMPARE(FontListItems({}), QStringList());
}

void PictureListsTest::storedFontNotInstalled()
{
    const QStringList items{"宋体", "Arial"};
    QCOMPARE(FontIndexOr0(items, "Arial"), 1);
    QCOMPARE(FontIndexOr0(items, "华文行楷"), 0);
    // An empty list gives 0 as well, so 0 does not prove that there is an item to select.
    QCOMPARE(FontIndexOr0({}, "Arial"), 0);
}

void PictureListsTest::heightItems()
{
    const QStringList items = HeightItems();
    QCOMPARE(items.size(), 61);
    QCOMPARE(items.first(), QStringLiteral("原形"));
    // The index is the amount itself: item 1 adds 1, item 60 adds 60.
    QCOMPARE(items.at(1), QStringLiteral("+1"));
    QCOMPARE(items.last(), QStringLiteral("+60"));
}

void PictureListsTest::verticalShiftItems()
{
    const QStringList items = VerticalShiftItems();
    QCOMPARE(items.size(), 121);
    QCOMPARE(items.first(), QStringLiteral("上移60"));
    QCOMPARE(items.at(59), QStringLiteral("上移1"));
    // With 60 steps on each side, the neutral item sits at index 60.
    QCOMPARE(items.at(kNoShiftIndex), QStringLiteral("原形"));
    QCOMPARE(items.at(61), QStringLiteral("下移1"));
    QCOMPARE(items.last(), QStringLiteral("下移60"));
}

QTEST_GUILESS_MAIN(PictureListsTest)
#include "test_picture_lists.moc"
