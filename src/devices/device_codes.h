#pragma once
// Device character codes read back from a device, turned into text for the
// operator. A code the devices' character set does not hold is shown as a
// visible replacement mark, so a damaged caption never loses characters
// without a trace.

#include <QByteArray>
#include <QString>

namespace devices {

// Shown for a code that is no character of the devices' set.
inline const QString kUnknownCodeMark = QString(QChar(0xFFFD));

// One two-byte code, high byte first. A high byte of 0 gives the single-byte
// character of the low byte (printable ASCII, tab, CR and LF); otherwise the
// pair must be a GB2312 double-byte code.
QString DeviceCharacter(quint8 high, quint8 low);

// Codes taken as pairs from the start; a single byte left at the end is not a
// character and is left out (the caller counts it).
QString DeviceCodesText(const QByteArray &codes);

} // namespace devices
