#pragma once
// Writing frames in blocks and reading replies of a known length.

#include <QByteArray>
#include <optional>

namespace devlink {

class DeviceLink;

// Writes bytes in blocks of at most 64 with 2 ms pauses between full blocks,
// and 2 ms before and after. Returns 0 or the port fault that stopped it
// (the caller shows it and abandons the operation).
int WriteBlocks(DeviceLink &link, const QByteArray &bytes);

// Reads exactly count bytes, or nothing (silence past the limit, a reply of
// another length, a port fault). The time limit counts the silence since the
// reply last grew; the receive queue is emptied either way. The window keeps
// painting while it waits.
std::optional<QByteArray> ReadReply(DeviceLink &link, int count, qint64 timeoutMs);

} // namespace devlink
