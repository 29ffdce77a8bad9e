#pragma once
// Where the program keeps its files.

#include <QString>

namespace platform {

// The program folder: the folder of the executable when it is writable (a
// portable install, the build folder), otherwise the per-user data folder.
// Tests and scripts may set CAPTIONPUB_HOME to choose it.
QString programFolder();

// <program folder>/savefiles (not created here).
QString settingsFolder();

// Help topics: <program folder>/help first, then help beside the executable.
QString helpFolder();

} // namespace platform
