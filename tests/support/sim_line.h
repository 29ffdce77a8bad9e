#pragma once
// Virtual devices in the same process behind the program's real link, on a
// fake clock, with everything an operation needs.

#include "support/fakes.h"

#include "link/device_link.h"
#include "operation/operation_context.h"
#include "settings/settings_store.h"
#include "sim/in_process_port.h"

#include <QStringList>
#include <QTemporaryDir>

namespace testing {

struct SimLine {
    // The devices on the line; the link is on COM1 at 115200.
    explicit SimLine(const QList<sim::DeviceConfig> &devices);

    // "<baud> <spaced hex>" for every write that reached the line.
    QStringList writes() const;
    // The settings folder's file, "<missing>" when absent.
    QString file(const QString &name) const;
    sim::DeviceEngine &device(int i) { return bus.device(i); }

    FakeClock clock;
    sim::DeviceBus bus;
    sim::InProcessPortFactory ports{bus, clock};
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("sim:COM%1").arg(com); }};
    ScriptedDialogs dialogs;
    RecordingPrompts prompts{clock};
    QTemporaryDir dir;
    settings::SettingsStore settings;
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
};

} // namespace testing
