#pragma once
// Text to the devices' double-byte character codes (GB2312).
//
// A character goes out as two bytes: a single-byte character as its
// full-width form (A3, code + 128), a blank as the full-width blank A1 A1,
// a double-byte character as its own code; only CR and LF give one A1 byte each.

#include <QByteArray>
#include <QString>

namespace devlink {

// Scrolling text and every other use. Trailing blanks, CR and LF are dropped,
// unless the text holds nothing else.
QByteArray EncodeDeviceText(const QString &text);

// Static text: each CR LF becomes the single byte FF (a line break on the
// device), as does a "ㄅ" typed by the operator: the devices read its code
// A8 C5 as a line break. A trailing line break is kept.
QByteArray EncodeStaticText(const QString &text);

} // namespace devlink
