#include "operation/port_faults.h"

#include "link/device_link.h"
#include "platform/dialogs.h"
#include "platform/serial_port.h"

namespace operation {

void ShowPortFault(OperationContext &ctx, int fault)
{
    if (fault == platform::FaultNone)
        return;
    ctx.dialogs.message(kSerialErrorTitle, ctx.link.faultText(fault), platform::MessageIcon::Error);
    if (fault == platform::FaultInvalidPort && ctx.portMissing)
        ctx.portMissing();
}

devlink::PortSession PortSessionFor(OperationContext &ctx)
{
    return devlink::PortSession(ctx.link, [&ctx](int fault) { ShowPortFault(ctx, fault); });
}

std::optional<devlink::Destination> ResolveOrTell(OperationContext &ctx,
                                                  const devlink::DestinationChoice &choice)
{
    const devlink::DestinationResult result = devlink::ResolveDestination(choice);
    if (!result.destination)
        ctx.dialogs.message(result.title, result.message, platform::MessageIcon::Error);
    return result.destination;
}

} // namespace operation
