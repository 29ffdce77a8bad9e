#pragma once
// HexText: two upper-case hexadecimal digits per byte, no separators.

#include <QByteArray>
#include <QString>

namespace devlink {

QString toHexText(const QByteArray &bytes);
// Pair by pair; a trailing odd digit and pairs that are not hexadecimal are
// dropped rather than guessed at.
QByteArray fromHexText(const QString &hex);

} // namespace devlink
