/*
 * Starts the program with its input, waits for it to end, and only then collects both output
 * streams and the exit status into one result.
 */
#include "support/ctl_run.h"

#include <QDir>
#include <QProcess>

namespace testing {

QStringList CtlRun::errLines() const
{
    return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

CtlRun RunCaptionctl(const QString &home, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.setProgram(QDir(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR")).filePath(QStringLiteral("captionctl")));
    process.setArguments(QStringList{QStringLiteral("--home"), home} + args);
    process.start();
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Ends the input, so a program that reads to the end of it can go on.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace testing
