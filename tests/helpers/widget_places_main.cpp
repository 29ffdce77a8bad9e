// widget_places <program folder> <objectName>...: starts the main window as
// the program does (off screen, on the given program folder) and prints where
// each named widget sits inside it, one "<name> <x> <y> <width> <height>" line
// each, then the window's own "window 0 0 <width> <height>". A script driving
// the program from outside (a pointer on a display) clicks by these places:
// the window is laid out in twips, so they hold wherever it runs at 96 dpi.

#include "link/device_link.h"
#include "link/port_names.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "support/fakes.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: widget_places <program folder> <objectName>...\n", stderr);
        return 2;
    }
    const QString programFolder = QDir(args.at(1)).absolutePath();
    settings::SettingsStore settings(QDir(programFolder).filePath(QStringLiteral("savefiles")));
    platform::SystemClock clock;
    testing::ScriptedDialogs dialogs;
    devlink::SystemPortFactory ports(&clock);
    devlink::DeviceLink link(ports, clock, [](int) { return QString(); });
    shell::MainWindow window(link, clock, dialogs, settings, programFolder);
    window.startUp();
    QApplication::processEvents();

    int missing = 0;
    for (const QString &name : args.mid(2)) {
        auto *widget = window.findChild<QWidget *>(name);
        if (!widget || !widget->isVisible()) {
            std::fprintf(stderr, "%s: not shown\n", qPrintable(name));
            ++missing;
            continue;
        }
        const QPoint at = widget->mapTo(&window, QPoint(0, 0));
        std::printf("%s %d %d %d %d\n", qPrintable(name), at.x(), at.y(), widget->width(), widget->height());
    }
    std::printf("window 0 0 %d %d\n", window.width(), window.height());
    return missing == 0 ? 0 : 1;
}
