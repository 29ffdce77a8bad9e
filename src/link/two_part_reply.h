#pragma once
// Replies in two parts: a header of known length that tells how long the body
// behind it is. Devices usually pause between the parts, but nothing forces
// them to; bytes of the body that arrive together with the header belong to
// the body and are kept for it rather than cleared away with the header.

#include <QByteArray>
#include <functional>
#include <optional>

namespace devlink {

class DeviceLink;

struct TwoPartReply {
    std::optional<QByteArray> header;   // nothing: no header within the limit
    std::optional<QByteArray> body;     // nothing: the header came, the body did not
};

// The body's length for a header; 0 when the header says nothing follows.
using BodyLength = std::function<int(const QByteArray &header)>;

// Reads exactly headerCount bytes, then exactly bodyLength(header) bytes.
// Each part has the time limit for silence (as ReadReply): the limit starts
// again whenever the part grows. More bytes than the part needs is a reply of
// another length and fails that part. The receive queue is empty afterwards,
// whatever the outcome.
TwoPartReply ReadTwoPartReply(DeviceLink &link, int headerCount, const BodyLength &bodyLength,
                              qint64 timeoutMs);

} // namespace devlink
