// captionpub: the operator's program for video caption inserters.

#include "captionpub_version.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/font_faces.h"
#include "platform/program_paths.h"
#include "platform/text_files.h"
#include "platform/translations.h"
#include "program/startup.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "widgets/startup_probe.h"
#include "widgets/style_images.h"
#include "widgets/widget_dialogs.h"

#include <QApplication>
#include <cstdio>

namespace {

void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered without a window, so that scripts and installers can ask
    // where no display is.
    const QStringList arguments = platform::CommandLineArguments(argc, argv);
    if (arguments.contains(QStringLiteral("--version"))) {
        platform::UseUtf8Console();
        print(QStringLiteral("captionpub " CAPTIONPUB_VERSION "\n"));
        return 0;
    }
    if (arguments.contains(QStringLiteral("--folders"))) {
        platform::UseUtf8Console();
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("captionpub"));
        QCoreApplication::setOrganizationName(QStringLiteral("captionpub"));
        print(program::FoldersReport(platform::programFolder(), platform::settingsFolder(),
                                     platform::helpFolder()));
        return 0;
    }

    // Read while the application object connects to the display.
    platform::FontConfigurationReader fontConfiguration;
    QApplication app(argc, argv);
    platform::installQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("captionpub"));
    QApplication::setOrganizationName(QStringLiteral("captionpub"));
    widgets::PrepareStyleImages();
    // Left by a save killed before its rename; gone before anything is read.
    platform::removeStaleSaveFiles(platform::settingsFolder());
    platform::removeStaleSaveFiles(platform::programFolder());

    const QString programFolder = platform::programFolder();
    settings::SettingsStore settings(platform::settingsFolder());
    platform::SystemClock clock;
    widgets::WidgetDialogs dialogs;
    devlink::SystemPortFactory ports(&clock);
    devlink::DeviceLink deviceLink(ports, clock, [&settings](int com) {
        return devlink::ResolveSystemPort(com, settings.folder());
    });
    // What goes on the line, for diagnosis at the site; a folder that cannot
    // be written leaves the log off and the program working.
    deviceLink.trafficLog().openFile(devlink::TrafficLogFolder(settings.folder()));

    fontConfiguration.wait();   // the window measures its texts from the start
    shell::MainWindow window(deviceLink, clock, dialogs, settings, programFolder);
    dialogs.setParent(&window);
    // For the start-up benchmark: reports when the window painted and took
    // the keyboard, then leaves.
    if (widgets::StartupProbe::wanted())
        new widgets::StartupProbe(&window);
    window.startUp();
    return app.exec();
}
