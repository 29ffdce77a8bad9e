#pragma once
// Everything an operation needs, made of fakes, with a temporary settings folder.

#include "support/fakes.h"

#include "link/device_link.h"
#include "operation/port_faults.h"
#include "operation/operation_context.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QTemporaryDir>

namespace testing {

struct LinkRig {
    Trace trace;
    FakeClock clock{&trace};
    FakePortFactory ports{clock, &trace};
    ScriptedDialogs dialogs{&trace};
    RecordingPrompts prompts{clock, &trace};
    QTemporaryDir dir;
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    devlink::DeviceLink link{ports, clock,
                             [](int com) { return QStringLiteral("/dev/fake%1").arg(com); }};
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};

    // The port the link made last (after an open).
    FakeSerialPort &port() { return *ports.last; }
    QString file(const QString &name) const;   // the file's text, "<missing>" when absent
};

// A destination choice that resolves to d: broadcast, one address, or a
// queue of ticked entries.
devlink::DestinationChoice ChoiceFor(const devlink::Destination &d);
// The queue option with nothing ticked: resolving shows the queue message.
devlink::DestinationChoice EmptyQueueChoice();

} // namespace testing
