#pragma once
// What a device operation works with: the link, the clock, the operator's
// dialogs, the settings folder and the prompts. No widgets.

#include <functional>

namespace devlink {
class DeviceLink;
}
namespace platform {
class Clock;
class Dialogs;
} // namespace platform
namespace settings {
class SettingsStore;
}

namespace operation {

class Prompts;

struct OperationContext {
    devlink::DeviceLink &link;
    platform::Clock &clock;
    platform::Dialogs &dialogs;
    const settings::SettingsStore &settings;
    Prompts &prompts;
    // Called once the operator was told that the chosen port does not exist:
    // the port list goes back to "关闭". May be empty.
    std::function<void()> portMissing = {};
    // Called instead when the port stored from an earlier run is missing at
    // start-up (an adapter not plugged in yet): the list shows "关闭" for
    // this run only, and the next start tries the stored port again. May be
    // empty.
    std::function<void()> storedPortMissing = {};
};

} // namespace operation
