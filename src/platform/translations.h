#pragma once
// Qt's own texts (standard buttons of message boxes, file dialogs) in Chinese,
// to match the rest of the program.

#include <QCoreApplication>
#include <QStringList>

namespace platform {

// Where Qt's catalogs are looked for, in order: the translations folder beside
// the program (how a copy for Windows carries them, Qt having none of its own
// there), then Qt's own translations folder (Linux packages).
QStringList qtTranslationFolders();

// The first of those folders holding Qt's Chinese catalog; empty when none does.
QString qtTranslationFolder();

// Loads Qt's Chinese translation from that folder and installs it on `app`.
// Returns whether it was found; without it Qt's texts stay English.
bool installQtTranslations(QCoreApplication &app);

} // namespace platform
