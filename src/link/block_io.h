#pragma once
// Writing frames in blocks and reading replies of a known length.

#include <QByteArray>
#include <QString>

namespace devlink {

class DeviceLink;

// Writes bytes in blocks of at most 64 with 2 ms pauses between full blocks,
// and 2 ms before and after. Returns 0 or the port fault that stopped it
// (the caller shows it and abandons the operation).
int WriteBlocks(DeviceLink &link, const QByteArray &bytes);

// Reads exactly count bytes as HexText, or "Err". The time limit counts the
// silence since the reply last grew; the receive queue is emptied either way.
// The window keeps painting while it waits.
QString ReadReply(DeviceLink &link, int count, qint64 timeoutMs);

inline const QString kReplyError = QStringLiteral("Err");

} // namespace devlink
