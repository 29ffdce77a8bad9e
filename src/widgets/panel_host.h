#pragma once
// What a panel asks of the window that holds it.

#include "link/destination.h"

#include <functional>

namespace widgets {

struct PanelHost {
    // The destination strip's choice; the operation resolves it when it sends.
    std::function<devlink::DestinationChoice()> destination;
    // True while the port list stands on "关闭".
    std::function<bool()> portListClosed;
    // The window refuses the operator's input while an operation runs (true)
    // and takes it again afterwards (false). May be left empty.
    std::function<void(bool)> setBusy;
};

// Keeps the window busy for the lifetime of the guard.
class HostBusy {
public:
    explicit HostBusy(const PanelHost &host) : host_(host) { set(true); }
    ~HostBusy() { set(false); }
    HostBusy(const HostBusy &) = delete;
    HostBusy &operator=(const HostBusy &) = delete;

private:
    void set(bool busy) const
    {
        if (host_.setBusy)
            host_.setBusy(busy);
    }
    const PanelHost &host_;
};

} // namespace widgets
