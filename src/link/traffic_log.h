#pragma once
// The traffic log of one link: a line for each frame written and for each
// reply read or missed, to the log files, to whoever listens (the viewer,
// captionctl --trace) or to both. The link calls it where bytes go out and
// the reply readers where replies come in; operations know nothing of it.
//
// A frame is written in parts (header, queue, payload) and in blocks of 64;
// the parts are put together again with the devices' own frame reading, so a
// 4096-byte font block is one line with its header, not 64.

#include "link/traffic_line.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace devlink {

class TrafficLogFile;

// Where the link stands when a line is written.
struct TrafficPlace {
    QString portItem;     // "COM1"
    QString systemName;   // "/dev/ttyUSB0"
    int baud = 0;
};

// Acknowledged, NotAcknowledgement and Stopped are the one-byte answers of
// every device that heard a broadcast (one or more 55 bytes).
enum class ReplyResult { Answered, Silent, WrongLength, Incomplete, PortFault,
                         Acknowledged, NotAcknowledgement, Stopped };

// How a reply read ended.
struct ReplyTrace {
    ReplyResult result = ReplyResult::Answered;
    QByteArray bytes;        // what came, also when it did not fit
    int expected = 0;        // the length the reader waited for
    qint64 timeoutMs = 0;
    int fault = 0;           // for PortFault
};

class TrafficLog {
public:
    using Listener = std::function<void(const QString &line)>;
    using TimeSource = std::function<QDateTime()>;
    using PlaceSource = std::function<TrafficPlace()>;
    using FaultText = std::function<QString(int fault)>;

    explicit TrafficLog(PlaceSource place = {}, FaultText faultText = {});
    ~TrafficLog();
    TrafficLog(const TrafficLog &) = delete;
    TrafficLog &operator=(const TrafficLog &) = delete;

    // Lines go to the files in folder from now on. False when they cannot be
    // written there (the log files then stay off).
    bool openFile(const QString &folder, qint64 bound, int files);
    bool openFile(const QString &folder);
    void closeFile();
    // The folder of the log files; empty when none is open.
    QString folder() const;

    int addListener(Listener listener);
    void removeListener(int id);
    // Wall-clock time of each line; tests fix it.
    void setTimeSource(TimeSource now) { now_ = std::move(now); }

    // Nothing is assembled or formatted while nobody takes the lines.
    bool active() const { return file_ || !listeners_.isEmpty(); }

    // The link's hooks.
    // Bytes of one write; fault is its outcome (0: the port took them).
    void written(const QByteArray &bytes, int fault);
    void replied(const ReplyTrace &reply);
    // A fault of the port outside a write or a read (opening, draining,
    // closing); a fault a write or a read met was logged with it.
    void portFault(int fault);
    // The operation is over: a frame still unfinished is logged as it is.
    void endFrames();

private:
    void emitLine(TrafficDirection direction, const QString &command, const QString &destination,
                  const QByteArray &bytes, const QString &outcome);
    void emitFrame(const QByteArray &frame, const QString &outcome);
    QString faultText(int fault) const;
    QDateTime now();

    PlaceSource place_;
    FaultText faultText_;
    TimeSource now_;
    std::unique_ptr<TrafficLogFile> file_;
    QList<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    QByteArray pending_;          // a frame not yet whole
    FrameLabel last_;             // the frame a reply answers
    int faultLogged_ = 0;         // the fault the last line told of
    // The local time's offset from UTC, looked up once a minute: the lookup
    // asks the system for its time zone file every time.
    int utcOffset_ = 0;
    qint64 offsetCheckedAt_ = -1;
};

} // namespace devlink
