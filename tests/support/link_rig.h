#pragma once
// Everything an operation needs, made of fakes, with a temporary settings folder.

#include "support/fakes.h"

#include "link/device_link.h"
#include "shell/operation_context.h"
#include "shell/settings_store.h"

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
    shell::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    devlink::DeviceLink link{ports, clock, dialogs,
                             [](int com) { return QStringLiteral("/dev/fake%1").arg(com); }};
    shell::OperationContext ctx{link, clock, dialogs, settings, prompts};

    // The port the link made last (after an open).
    FakeSerialPort &port() { return *ports.last; }
    QString file(const QString &name) const;   // the file's text, "<missing>" when absent
};

} // namespace testing
