#pragma once
// Where the program keeps its files.

#include <QString>

namespace platform {

// The program folder: the folder of the executable when it is writable (a
// portable install, the build folder), otherwise the per-user data folder.
// Tests and scripts may set CAPTIONPUB_HOME to choose it.
QString programFolder();

// The program folder of a program in exeDir: exeDir when files can be made
// there, otherwise the per-user data folder (%APPDATA% on Windows, the XDG
// data folder on Linux), made when missing.
QString programFolderFor(const QString &exeDir);

// <program folder>/savefiles (not created here).
QString settingsFolder();

// Help topics: <program folder>/help first, then help beside the executable.
QString helpFolder();

} // namespace platform
