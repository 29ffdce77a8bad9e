// save_loop <program folder> <settings folder>: rewrites the save loop's files
// through the program's writers, variant 1, 0, 1, ... until it is killed.
// Prints "writing" once the first round has begun, so the test knows the
// loop runs before it picks its moment.

#include "support/save_loop.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: save_loop <program folder> <settings folder>\n", stderr);
        return 2;
    }
    const testing::SaveLoopFolders folders{args.at(1), args.at(2)};
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (int round = 1;; ++round) {
        if (!testing::WriteSaveLoopVariant(folders, round % 2)) {
            std::fputs("write failed\n", stderr);
            return 1;
        }
    }
}
