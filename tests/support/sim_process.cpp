/*
 * Runs captionsim as a child process for the length of one test and reads what it prints through a
 * file. The constructor blocks until a complete first line is there and keeps that object, from
 * which ok(), pty() and tcp() answer. finish() ends the process and parses the lines after the
 * first; the two free functions then pick from that list. A start that fails or takes too long
 * leaves the kept object empty, so ok() has to be true before the addresses mean anything.
 */
#include "support/sim_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

namespace testing {

SimProcess::SimProcess(const QStringList &args)
{
    const QString dir = qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QStringLiteral("."));
    if (!dir_.isValid())
        return;
    output_ = dir_.filePath(QStringLiteral("captionsim.jsonl"));
    process_.setProgram(dir + QStringLiteral("/captionsim"));
    process_.setArguments(QStringList{"--headless", "--idle-timeout", "60"} + args);
    process_.setStandardOutputFile(output_);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    // The ready line is the file's first (10 s at most).
    QFile out(output_);
    for (int i = 0; i < 1000 && process_.state() == QProcess::Running; ++i) {
        if (out.isOpen() || out.open(QIODevice::ReadOnly)) {
            out.seek(0);
            const QByteArray first = out.readLine();
            // Without its newline the line is still being written; the next pass goes back to the
            // start and reads it again.
            if (first.endsWith('\n')) {
                ready_ = QJsonDocument::fromJson(first).object();
                return;
            }
        }
        QThread::msleep(10);
    }
}

SimProcess::~SimProcess()
{
    // For a test that ended without finish(); after finish() has stopped the process there is
    // nothing to kill.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool SimProcess::ok() const
{
    return ready_.value("type").toString() == QLatin1String("ready");
}

QString SimProcess::pty() const
{
    return ready_.value("pty").toString();
}

QString SimProcess::tcp() const
{
    return QStringLiteral("tcp://") + ready_.value("tcp").toString();
}

QList<QJsonObject> SimProcess::finish()
{
    process_.terminate();
    // Read only after this wait, so that the final state, written on the way out, is in the file.
    process_.waitForFinished(10000);
    QList<QJsonObject> lines;
    QFile out(output_);
    if (!out.open(QIODevice::ReadOnly))
        return lines;
    out.readLine();   // the ready line
    while (!out.atEnd()) {
        const QByteArray line = out.readLine();
        if (!line.trimmed().isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

QList<QJsonObject> SimLinesOfType(const QList<QJsonObject> &lines, const char *type)
{
    QList<QJsonObject> out;
    for (const QJsonObject &o : lines)
        if (o.value("type").toString() == QLatin1String(type))
            out << o;
    return out;
}

// A place past the end of the array also gives an empty object, as a missing state line does.
QJsonObject SimFinalState(const QList<QJsonObject> &lines, int device)
{
    for (const QJsonObject &o : lines)
        if (o.value("type").toString() == QLatin1String("state"))
            return o.value("devices").toArray().at(device).toObject();
    return {};
}

} // namespace testing
