#pragma once
// What a device operation works with: the link, the clock, the operator's
// dialogs, the settings folder and the prompts. No widgets.

namespace devlink {
class DeviceLink;
}
namespace platform {
class Clock;
class Dialogs;
} // namespace platform

namespace shell {

class SettingsStore;
class Prompts;

struct OperationContext {
    devlink::DeviceLink &link;
    platform::Clock &clock;
    platform::Dialogs &dialogs;
    const SettingsStore &settings;
    Prompts &prompts;
};

} // namespace shell
