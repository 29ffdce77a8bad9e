#pragma once
// Where the program keeps its files.

#include <QString>

namespace platform {

// The program folder: the folder of the executable when it is writable (a
// portable install, the build folder), otherwise the per-user data folder.
// An installed copy always uses the per-user folder, so that its settings
// outlive an uninstall. Tests and scripts may set CAPTIONPUB_HOME to choose it.
QString programFolder();

// Chooses the program folder for this process (captionctl --home). The name
// is kept as text: the environment of a Windows process holds 8-bit text in
// the system's code page, which cannot carry every folder name. It is also
// put into CAPTIONPUB_HOME, and a later change of that variable wins.
void setProgramFolder(const QString &folder);

// Whether the executable in exeFolder was put there by an installer: the
// Windows installer leaves its uninstaller beside it, a Linux package puts
// the help under ../share/captionpub.
bool isInstalledCopy(const QString &exeFolder);

// The program folder of a program in exeDir: exeDir when files can be made
// there and no installer put it there, otherwise the per-user data folder (%APPDATA% on Windows, the XDG
// data folder on Linux), made when missing.
QString programFolderFor(const QString &exeDir);

// <program folder>/savefiles (not created here).
QString settingsFolder();

// Help topics: <program folder>/help first, then help beside the executable,
// then ../share/captionpub/help from it (where a Linux package installs them).
// Help beside the executable when none of them is there.
QString helpFolder();
QString helpFolder(const QString &programFolder, const QString &exeFolder);

} // namespace platform
