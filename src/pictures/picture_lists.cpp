/*
 * Builds the item lists of the picture panels in a fixed order, because callers turn a selected
 * index straight into a value.
 */
#include "pictures/picture_lists.h"

namespace pictures {

QStringList FontListItems(const QStringList &installed)
{
    QStringList other;
    QStringList plain;
    QStringList vertical;
    for (const QString &name : installed) {
        // Skipping empty names also keeps at(0) within the string.
        if (name.isEmpty())
            continue;
        const QChar first = name.at(0);
        // "@" sorts before "~", so the order of these two tests does not matter.
        if (first > QLatin1Char('~'))
            other << name;
        else if (first == QLatin1Char('@'))
            vertical << name;
        else
            plain << name;
    }
    return other + plain + vertical;
}

int FontIndexOr0(const QStringList &items, const QString &name)
{
    // An empty list gives 0 as well, so 0 does not prove that the list has an item there.
    const qsizetype i = items.indexOf(name);
    return i < 0 ? 0 : int(i);
}

QStringList HeightItems()
{
    QStringList items{QStringLiteral("原形")};
    for (int i = 1; i <= 60; ++i)
        items << QStringLiteral("+%1").arg(i);
    return items;
}

QStringList VerticalShiftItems()
{
    QStringList items;
    // Counting down puts "上移60" at index 0 and "上移3" at 57, where 57 - 60 = -3. The count must
    // agree with kNoShiftIndex.
    for (int i = 60; i >= 1; --i)
        items << QStringLiteral("上移%1").arg(i);
    items << QStringLiteral("原形");
    for (int i = 1; i <= 60; ++i)
        items << QStringLiteral("下移%1").arg(i);
    return items;
}

namespace {
// "原形" lands at index steps, in a list of 2 * steps + 1 items; CheckSlotChoices relies on that
// length.
QStringList aroundNoChange(const QString &less, const QString &more, int steps)
{
    QStringList items;
    for (int i = steps; i >= 1; --i)
        items << less + QString::number(i);
    items << QStringLiteral("原形");
    for (int i = 1; i <= steps; ++i)
        items << more + QString::number(i);
    return items;
}
} // namespace

QStringList MessageOffsetItems()
{
    return aroundNoChange(QStringLiteral("上移"), QStringLiteral("下移"), kMessageNoChangeIndex);
}

QStringList MessageZoomItems()
{
    return aroundNoChange(QStringLiteral("缩小"), QStringLiteral("放大"), kMessageNoChangeIndex);
}

QStringList MessageSizeItems()
{
    return {QStringLiteral("大号"), QStringLiteral("小号")};
}

QStringList MessageSlotItems()
{
    // Index 0 is slot 1, so the slot number is the index plus one.
    QStringList items;
    for (int s = 1; s <= 30; ++s)
        items << QString::number(s);
    return items;
}

} // namespace pictures
