#pragma once
// Qt's own texts (standard buttons of message boxes, file dialogs) in Chinese,
// to match the rest of the program.

#include <QCoreApplication>

namespace platform {

// Loads Qt's Chinese translation from Qt's translations folder and installs it
// on `app`. Returns whether it was found; without it Qt's texts stay English.
bool installQtTranslations(QCoreApplication &app);

} // namespace platform
