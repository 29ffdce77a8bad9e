#pragma once
// captionsim run headless for one test: the devices on its line, the
// pseudo-terminal and TCP address it offers, and the JSON lines it prints
// (one per frame heard, reply sent, dropped connection, and its final state).

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

class SimProcess {
public:
    // Starts the device with extra arguments ("-a", "5", ...) and waits for
    // its "ready" line. The program is looked up in CAPTIONPUB_BUILD_DIR.
    explicit SimProcess(const QStringList &args);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool ok() const;
    QJsonObject ready() const { return ready_; }
    QString pty() const;
    QString tcp() const;   // "tcp://127.0.0.1:port"

    // Stops the device (as a signal does) and returns its JSON lines after
    // the ready line; the last one is the final state.
    QList<QJsonObject> finish();
    int exitCode() const { return process_.exitCode(); }

private:
    // What it prints goes to a file: a frame line carries the frame's bytes,
    // and a pipe nobody reads while a test waits on captionctl would fill
    // and stop the device mid-operation.
    QTemporaryDir dir_;
    QString output_;
    QProcess process_;
    QJsonObject ready_;
};

// The lines of one type ("frame", "reply", "deaf", "dropped", "state").
QList<QJsonObject> SimLinesOfType(const QList<QJsonObject> &lines, const char *type);
// One device of the final "state" line, by its place on the line; empty when absent.
QJsonObject SimFinalState(const QList<QJsonObject> &lines, int device = 0);

} // namespace testing
