/*
 * Runs one use of the port under a fault that sticks: once fault_ is set, later calls to open,
 * write and drain return false without touching the link. The usual order is open, write, drain,
 * close. Two flags follow the port's state: opened_ tells the destructor whether this session
 * opened it, and closed_ keeps a second close away from the link.
 */
#include "link/port_session.h"

#include "link/block_io.h"
#include "link/device_link.h"
#include "link/traffic_log.h"
#include "platform/clock.h"

namespace devlink {

PortSession::PortSession(DeviceLink &link, FaultReport report,
                         DrainProgress progress)
    : link_(link), report_(std::move(report)), progress_(std::move(progress))
{
}

PortSession::~PortSession()
{
    // A port that was already open before the session is left open here; only an explicit close or
    // a fault closes that one.
    if (opened_ && link_.isOpen())
        close();
}

void PortSession::fail(int fault)
{
    // Zero is ignored too, so close can hand over its result without checking it first.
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
    // Stays true over a second open, which finds the port already open and would otherwise lose
    // the duty to close it.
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
            abandon();
            return false;
        }
        // Draining comes before the pause, so the pause counts from when the bytes have left the
        // port.
        if (part.drainAfter && !drain())
            return false;
        if (part.pauseAfterMs > 0)
            link_.clock().pause(part.pauseAfterMs);
    }
    return true;
}

void PortSession::pause(int ms)
{
    link_.clock().pause(ms);
}

void PortSession::abandon()
{
    link_.ClosePort();
    opened_ = false;
    closed_ = true;
}

int PortSession::reporting(const std::function<int(const DrainProgress &)> &wait)
{
    bool told = false;
    const int fault = wait([&](qint64 msLeft) {
        told = true;
        if (progress_)
            progress_(msLeft);
    });
    // When the link reported no waiting, the progress callback hears nothing at all, not even the
    // 0.
    if (told && progress_)
        progress_(0);
    return fault;
}

bool PortSession::drain()
{
    if (!ok())
        return false;
    if (const int fault = reporting([this](const DrainProgress &p) { return link_.WaitOutputDrained(p); })) {
        fail(fault);
        abandon();
        return false;
    }
    return true;
}

bool PortSession::close()
{
    link_.trafficLog().endFrames();
    if (closed_)
        return ok();   // a fault closed it already
    const int fault = reporting([this](const DrainProgress &p) { return link_.ClosePort(p); });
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
