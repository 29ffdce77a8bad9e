#pragma once
// Shows help topics in the secondary window's text view.

#include "devices/help_topics.h"

#include <QString>

namespace widgets {
class SecondaryWindow;
}

namespace devices {

// The text view's sizes for help, in twips.
inline constexpr int kHelpBoxHeightTwips = 8600;
inline constexpr int kHelpBoxWidthTwips = 8300;
inline constexpr int kHelpWindowWidthTwips = 8600;
inline constexpr int kHelpWindowHeightTwips = 9300;

// Titles the window, brings it to the front (minimised, then restored) and
// shows the topic's file from helpFolder, or "帮助文件未找到".
void ShowHelp(widgets::SecondaryWindow &window, const QString &helpFolder, const HelpTopic &topic);

// The main window's "帮助" (Command4): the topic of the panel in front and,
// with the caption panel, of the send mode (sendModeText: the mode's list
// text, as in the send-mode list). Returns false, showing nothing, for a
// panel number or send mode without a topic.
bool ShowMainHelp(widgets::SecondaryWindow &window, const QString &helpFolder, int panelNumber,
                  int sendMode, const QString &sendModeText);

// The address book's "帮助" (Command23).
void ShowAddressBookHelp(widgets::SecondaryWindow &window, const QString &helpFolder);

// "使用帮助" of the other-functions menu.
void ShowOtherFunctionsHelp(widgets::SecondaryWindow &window, const QString &helpFolder);

} // namespace devices
