/*
 * Decodes the arguments after argv[0] from the locale's 8-bit encoding; the console setup does
 * nothing.
 */
#include "platform/command_line.h"

namespace platform {

QStringList CommandLineArguments(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void UseUtf8Console() {}

} // namespace platform
