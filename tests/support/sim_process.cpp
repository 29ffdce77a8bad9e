/*
 * Runs the simulator as a separate process and reads its standard output as one JSON object per
 * line. The constructor takes the first line, finish() stops the process and returns the rest, and
 * the free functions pick lines out of that list. Check ok() before using the addresses, because a
 * failed start leaves the ready object empty.
 */
#include "support/sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace testing {

SimProcess::SimProcess(const QStringList &args)
{
    const QString dir = qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QStringLiteral("."));
    process_.setProgram(dir + QStringLiteral("/captionsim"));
    process_.setArguments(QStringList{"--headless", "--idle-timeout", "60"} + args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    // Output may come in pieces, so this waits until a whole line is there or nothing more arrives
    // for ten seconds.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    ready_ = QJsonDocument::fromJson(process_.readLine()).object();
}

SimProcess::~SimProcess()
{
    // Covers a test that ends early without calling finish().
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
    // Asks the process to end rather than killing it, so that it can still print its final state.
    process_.terminate();
    process_.waitForFinished(10000);
    QList<QJsonObject> lines;
    // The ready line was already taken by the constructor and is not repeated here.
    for (const QByteArray &line : process_.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QJsonDocument::fromJson(line).object();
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

QJsonObject SimFinalState(const QList<QJsonObject> &lines, int device)
{
    for (const QJsonObject &o : lines)
        if (o.value("type").toString() == QLatin1String("state"))
            return o.value("devices").toArray().at(device).toObject();
    // A device index beyond the list gives an empty object as well, since at() then yields an
    // undefined value.
    return {};
}

} // namespace testing
