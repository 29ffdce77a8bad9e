#pragma once
// How a device operation tells the operator about the port and the
// destination: the fault message, a port session that shows its fault, and
// the destination with the message that stops a send.

#include "link/destination.h"
#include "link/port_session.h"
#include "operation/operation_context.h"

#include <QString>
#include <optional>

namespace operation {

inline const QString kSerialErrorTitle = QStringLiteral("警告！");

// The fault's message box. A port that does not exist also puts the port
// list back to "关闭".
void ShowPortFault(OperationContext &ctx, int fault);

// A session on the context's link whose first fault is shown at once, and
// whose output, when it takes longer than about a second to leave, shows
// the time left (SendProgressFor).
devlink::PortSession PortSessionFor(OperationContext &ctx);

// The progress of a wait for output to leave: from the start of a wait
// longer than kSendProgressFromMs, the time left in whole seconds.
devlink::DrainProgress SendProgressFor(Prompts &prompts);
inline constexpr qint64 kSendProgressFromMs = 1000;
// "正在发送……剩余约 15 秒": to the nearest second, 1 at least.
QString SendTimeLeftText(qint64 msLeft);
inline const QString kSendProgressTitle = QStringLiteral("发送信息");

// The destination of the operator's choice, or nothing after showing why
// there is nowhere to send.
std::optional<devlink::Destination> ResolveOrTell(OperationContext &ctx,
                                                  const devlink::DestinationChoice &choice);

} // namespace operation
