#pragma once
// captionctl as a script runs it: the built program (from CAPTIONPUB_BUILD_DIR)
// on a temporary home, with what it printed and its exit status.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

struct CtlRun {
    int status = -1;   // -1: did not start, crashed or hung
    QString out;
    QString err;
    // Standard error line by line, empty lines left out.
    QStringList errLines() const;
};

// Runs `captionctl --home <home> <args>`, writes input to its standard input
// and closes it, and waits up to a minute for the program to end.
CtlRun RunCaptionctl(const QString &home, const QStringList &args, const QByteArray &input = {});

} // namespace testing
