#include "link/port_session.h"

#include "link/block_io.h"
#include "link/device_link.h"
#include "link/traffic_log.h"
#include "platform/clock.h"

namespace devlink {

PortSession::PortSession(DeviceLink &link, FaultReport report)
    : link_(link), report_(std::move(report))
{
}

PortSession::~PortSession()
{
    if (opened_ && link_.isOpen())
        close();
}

void PortSession::fail(int fault)
{
    if (fault_ != 0 || fault == 0)
        return;
    fault_ = fault;
    link_.trafficLog().portFault(fault);
    if (report_)
        report_(fault);
}

bool PortSession::open(int settleMs)
{
    if (!ok())
        return false;
    const bool wasOpen = link_.isOpen();
    if (const int fault = link_.OpenPortIfClosed(settleMs)) {
        fail(fault);
        return false;
    }
    opened_ = opened_ || !wasOpen;
    closed_ = false;
    return true;
}

bool PortSession::write(const QList<FramePart> &parts)
{
    if (!ok())
        return false;
    for (const FramePart &part : parts) {
        if (const int fault = WriteBlocks(link_, part.bytes)) {
            fail(fault);
            link_.ClosePort();
            opened_ = false;
            closed_ = true;
            return false;
        }
        if (part.drainAfter)
            link_.WaitOutputDrained();
        if (part.pauseAfterMs > 0)
            link_.clock().pause(part.pauseAfterMs);
    }
    return true;
}

void PortSession::pause(int ms)
{
    link_.clock().pause(ms);
}

void PortSession::drain()
{
    link_.WaitOutputDrained();
}

bool PortSession::close()
{
    link_.trafficLog().endFrames();
    if (closed_)
        return ok();   // a fault closed it already
    const int fault = link_.ClosePort();
    opened_ = false;
    closed_ = true;
    fail(fault);
    return ok();
}

bool PortSession::closeUnused()
{
    link_.trafficLog().endFrames();
    if (closed_)
        return ok();
    const int fault = link_.CloseUnusedPort();
    opened_ = false;
    closed_ = true;
    fail(fault);
    return ok();
}

} // namespace devlink
