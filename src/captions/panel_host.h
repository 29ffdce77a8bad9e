#pragma once
// What the caption panels ask of the main window that holds them.

#include "link/destination.h"

#include <functional>
#include <optional>

namespace captions {

// The destination the operator chose; shows its own message (the empty
// queue, an empty address box) and gives nothing when there is nowhere to send.
using DestinationSource = std::function<std::optional<devlink::Destination>()>;

struct PanelHost {
    DestinationSource destination;
    // True while the port list stands on "关闭".
    std::function<bool()> portListClosed;
    // The window refuses the operator's input while an operation runs (true)
    // and takes it again afterwards (false). May be left empty.
    std::function<void(bool)> setBusy;
};

} // namespace captions
