#pragma once
// Items of the number lists ("0" to "16", "0" to "72" ...).

#include <QStringList>

namespace shell {

inline QStringList NumberItems(int first, int last)
{
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << QString::number(i);
    return items;
}

} // namespace shell
