#pragma once
// The program's real link to virtual devices in the same process, on a fake
// clock: what an operation wrote, as the line carried it, and what the
// devices made of it.

#include "support/fakes.h"

#include "link/device_link.h"
#include "operation/operation_context.h"
#include "settings/settings_store.h"
#include "sim/device_bus.h"
#include "sim/in_process_port.h"
#include "widgets/panel_host.h"

#include <QDir>
#include <QTemporaryDir>

namespace testing {

struct DeviceRig {
    // One device at address on COM1.
    explicit DeviceRig(quint8 address = 1);

    FakeClock clock;
    sim::DeviceBus bus;
    sim::InProcessPortFactory ports{bus, clock};
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("sim:COM%1").arg(com); }};
    ScriptedDialogs dialogs;
    RecordingPrompts prompts{clock};
    QTemporaryDir dir;
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};

    // A panel host sending to the given choice (broadcast by default) that
    // counts how often it was made busy.
    widgets::PanelHost host(devlink::DestinationChoice choice = {});
    int busyCalls = 0;

    // Everything that reached the line, in order, as one run of bytes (the
    // block writer cuts frames into writes of its own size).
    QByteArray written() const;
    const sim::DeviceState &device() const;
};

} // namespace testing
