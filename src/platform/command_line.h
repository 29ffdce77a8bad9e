#pragma once
// The program's command line as text, before any application object exists,
// and the console's text.

#include <QStringList>

namespace platform {

// The arguments after the program's name. On Windows they come from the
// wide command line: main's argv there holds the ANSI code page's text,
// in which Chinese arguments are lost.
QStringList CommandLineArguments(int argc, char *argv[]);

// The programs write UTF-8 to the console; a Windows console is told so
// (it would read the bytes in its own code page otherwise). The windowed
// program, which has no console of its own on Windows, writes to the one it
// was started from.
void UseUtf8Console();

} // namespace platform
