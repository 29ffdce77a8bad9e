/*
 * Puts a help text in the secondary window and brings that window to the front. The three entry
 * points differ only in the topic they choose; all of them end in ShowHelp(), which reads the
 * topic's file from helpFolder.
 */
#include "devices/widgets/help_viewer.h"

#include "widgets/secondary_window.h"

#include <QCoreApplication>

namespace devices {

void ShowHelp(widgets::SecondaryWindow &window, const QString &helpFolder, const HelpTopic &topic)
{
    window.setWindowTitle(topic.title);
    // Minimising and restoring brings the window in front of the main window
    // even when it was already open behind it.
    window.showMinimized();
    // Lets the minimising be handled before the restore is asked for; without it the two requests
    // could merge and leave the window where it was.
    QCoreApplication::processEvents();
    window.showNormal();
    QCoreApplication::processEvents();
    window.ShowTextWindow(topic.title, ReadHelpFile(helpFolder, topic.fileName), kHelpBoxHeightTwips,
                          kHelpBoxWidthTwips, kHelpWindowWidthTwips, kHelpWindowHeightTwips);
}

bool ShowMainHelp(widgets::SecondaryWindow &window, const QString &helpFolder, int panelNumber,
                  int sendMode, const QString &sendModeText)
{
    // An empty topic returns before the window is touched, so whatever it shows stays.
    const auto topic = MainHelpTopic(panelNumber, sendMode, sendModeText);
    if (!topic)
        return false;
    ShowHelp(window, helpFolder, *topic);
    return true;
}

void ShowAddressBookHelp(widgets::SecondaryWindow &window, const QString &helpFolder)
{
    ShowHelp(window, helpFolder, AddressBookHelpTopic());
}

void ShowOtherFunctionsHelp(widgets::SecondaryWindow &window, const QString &helpFolder)
{
    ShowHelp(window, helpFolder, OtherFunctionsHelpTopic());
}

} // namespace devices
