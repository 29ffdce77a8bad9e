// The other-functions menu of the main window against the virtual device on
// a pseudo-terminal: what the devices did with each item.

#include "support/fakes.h"
#include "support/sim_process.h"

#include "devices/widgets/other_functions_menu.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "shell/link_bar.h"
#include "shell/main_window.h"
#include "widgets/popup_list.h"

#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using testing::SimFinalState;
using testing::SimLinesOfType;
using testing::SimProcess;

class OtherFunctionsE2eTest : public QObject {
    Q_OBJECT
private slots:
    void itemsReachTheDevices();
};

// Works the menu as a user would, by buttons and items, and then checks the frames on the line and
// the state each device ended in.
void OtherFunctionsE2eTest::itemsReachTheDevices()
{
    SimProcess sim({"-a", "1", "-a", "2"});
    QVERIFY(sim.ok());
    const QString pty = sim.pty();

    QTemporaryDir dir;
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    testing::ScriptedDialogs dialogs;
    settings::SettingsStore settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")));
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    // Declared last, after the link, clock, dialogs and settings it is given, so it is destroyed
    // before them.
    shell::MainWindow window(link, clock, dialogs, settings, dir.path());
    window.startUp();
    // The number only selects a port in the window; the link's callback turns any number into the
    // pseudo-terminal.
    window.linkBar().choosePort(1);

    auto &menu = window.otherFunctions();
    menu.toggle();
    // Buttons are found by object name. A renamed button makes findChild return null, and the test
    // would crash here instead of failing.
    window.findChild<QPushButton *>("Command11_1")->click();   // 关闭字幕
    menu.clickItem(12);                                         // ⒔ 关闭静止字幕
    // Items go by index, which is not the number printed on them: 11 is the one labelled ⒍.
    menu.clickItem(11);                                         // ⒍ the display sets
    menu.chooseDisplaySet(1);                                   // 仅开滚动显示（保存）
    menu.displaySets().hidePopup();
    // The combo box only holds the choice. The click on Command9 follows it, and the devices end
    // up with the outline on.
    menu.videoChoices().setCurrentIndex(10);
    window.findChild<QPushButton *>("Command9")->click();       // 描边
    QVERIFY(dialogs.messages.isEmpty());

    const QList<QJsonObject> lines = sim.finish();
    QStringList commands;
    for (const QJsonObject &frame : SimLinesOfType(lines, "frame"))
        commands << frame.value("cmd").toString();
    // The order matters as well as the codes. Each frame is listed once although two devices heard
    // it.
    QCOMPARE(commands, (QStringList{"0x19", "0x13", "0x13", "0x14"}));
    for (int device = 0; device < 2; ++device) {
        const QJsonObject state = SimFinalState(lines, device);
        QCOMPARE(state.value("captionsOn").toBool(), false);
        QCOMPARE(state.value("displaySet").toInt(), 1);
        // The chosen item also saves, so the set used at start-up has to change along with the
        // current one.
        QCOMPARE(state.value("bootDisplaySet").toInt(), 1);
        QCOMPARE(state.value("outline").toBool(), true);
    }
}

QTEST_MAIN(OtherFunctionsE2eTest)
#include "test_other_functions.moc"
