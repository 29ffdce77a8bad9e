#pragma once
// Conversion between text and code page 936 (GBK), the encoding of the
// devices' character codes and of every settings file.

#include <QByteArray>
#include <QString>

namespace platform {

// Text to GBK bytes. A character GBK cannot hold becomes "?" (0x3F).
QByteArray toGbk(const QString &text);

// GBK bytes to text. Bytes that are not valid GBK become U+FFFD; *ok (when
// given) tells whether every byte was valid.
QString fromGbk(const QByteArray &bytes, bool *ok = nullptr);

} // namespace platform
