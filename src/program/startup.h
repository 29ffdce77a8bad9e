#pragma once
// The files start-up makes or reads besides those of the features, and the
// texts it puts into controls whose panels use them later.

#include "settings/settings_store.h"

#include <QString>
#include <QStringList>

namespace program {

inline const QString kBootSelectFile = QStringLiteral("KjSelect.txt");
inline const QString kSecondEditorFile = QStringLiteral("JZNR.txt");

// KjSelect.txt holding "0" when it is missing. Older installations expect
// the file; its value changes nothing.
void CreateBootSelectFile(const settings::SettingsStore &settings);

// The second caption editor's text: the first line of JZNR.txt, or nothing.
QString SecondEditorText(const settings::SettingsStore &settings);

// The sample the render source holds until a picture text replaces it.
QString RenderSourceSample();

// Told once when the settings folder cannot be written.
QString SettingsNotWritableText(const QString &folder);
inline const QString kSettingsNotWritableTitle = QStringLiteral("警告！");

// What `captionpub --folders` prints: where the program keeps its files and
// reads its help, with how many of the shipped help files are there, one
// line each, in the system's own way of writing paths.
QString FoldersReport(const QString &programFolder, const QString &settingsFolder, const QString &helpFolder);

} // namespace program
