/*
 * Splits the wide command line itself, falling back to argv when that fails.
 */
#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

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
    ::SetConsoleOutputCP(CP_UTF8);
}

} // namespace platform
