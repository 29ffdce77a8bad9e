/*
 * Converts through Qt's own hex output in one direction and by steps of two digits in the other,
 * so "5A5" yields the single byte 5A.
 */
#include "link/hex_text.h"

namespace devlink {

QString toHexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray fromHexText(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        const uint value = hex.mid(i, 2).toUInt(&ok, 16);
        if (ok)
            out.append(char(value));
    }
    return out;
}

} // namespace devlink
