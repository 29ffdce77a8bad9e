#pragma once
// Numbers as the operator types them into boxes and as the settings files
// hold them: decimal, with sign and fraction, surrounding blanks allowed.
// Every number read from text in the program goes through here.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The value of a decimal text; nothing for other text or an infinite value.
std::optional<double> DecimalNumber(const QString &text);

// The same, rounded to the nearest whole number (halves to even); nothing
// beyond 1e15, where no box or file of ours goes and a double stops being exact.
std::optional<qint64> WholeNumber(const QString &text);

// A whole number that fits an int; nothing otherwise.
std::optional<int> WholeInt(const QString &text);

// Items of the number lists ("0" to "16", "0" to "72" ...).
inline QStringList NumberItems(int first, int last)
{
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << QString::number(i);
    return items;
}

} // namespace platform
