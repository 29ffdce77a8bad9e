#include "pictures/picture_lists.h"

namespace pictures {

QStringList FontListItems(const QStringList &installed)
{
    QStringList other;
    QStringList plain;
    QStringList vertical;
    for (const QString &name : installed) {
        if (name.isEmpty())
            continue;
        const QChar first = name.at(0);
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
    for (int i = 60; i >= 1; --i)
        items << QStringLiteral("上移%1").arg(i);
    items << QStringLiteral("原形");
    for (int i = 1; i <= 60; ++i)
        items << QStringLiteral("下移%1").arg(i);
    return items;
}

} // namespace pictures
