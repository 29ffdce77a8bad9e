#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace platform {

QStringList CommandLineArguments(int argc, char *argv[])
{
    QStringList args;
    int count = 0;
    // The array and its strings are one block: they are copied first, then a single LocalFree
    // releases everything.
    if (LPWSTR *wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
        return args;
    }
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void UseUtf8Console()
{
    // A windowed program has no console of its own: its text goes to the one
    // it was started from, unless its output already goes somewhere (a pipe,
    // a file).
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const bool hasOutput = out != nullptr && out != INVALID_HANDLE_VALUE &&
                           ::GetFileType(out) != FILE_TYPE_UNKNOWN;
    if (!hasOutput && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    ::SetConsoleOutputCP(CP_UTF8);
}

} // namespace platform
