#pragma once
// Reads a complete frame back into named fields and a one-line meaning, for the
// device's log, its JSON lines and its state. Text fields are decoded from the
// devices' character codes.

#include "sim/frame_reader.h"

#include <QJsonObject>
#include <QString>

namespace sim {

struct FrameInfo {
    QString command;     // "0x22"
    QString name;        // short English name, "scroll caption"
    QString meaning;     // one readable line with the decoded values
    QJsonObject fields;  // decoded header and payload fields
};

FrameInfo describeFrame(const Frame &frame);

// Device character codes (two bytes each, high first) back to text. In static
// text the single byte FF is a line break. An odd trailing byte is ignored.
QString decodeDeviceText(const QByteArray &codes, bool staticForm);

// The baud rate of a device baud code 0 to 7; 0 for another code.
int baudForCode(int code);
// The code of a baud rate, -1 for a rate the devices do not know.
int codeForBaud(int baud);

} // namespace sim
