/*
 * Joins written blocks back into frames and hands one line per event to the log file and the
 * listeners. Bytes gather in pending_ until a frame is whole; a reply or a port fault first
 * flushes what is left there, so the lines keep the order of events. last_ carries the label of
 * the latest sent frame over to its reply, and faultLogged_ keeps a fault already told from
 * getting a second line.
 */
#include "link/traffic_log.h"

#include "link/command_frame.h"
#include "link/traffic_log_file.h"

namespace devlink {

TrafficLog::TrafficLog(PlaceSource place, FaultText faultText)
    : place_(std::move(place)), faultText_(std::move(faultText))
{
}

TrafficLog::~TrafficLog() = default;

bool TrafficLog::openFile(const QString &folder, qint64 bound, int files)
{
    auto file = std::make_unique<TrafficLogFile>(folder, bound, files);
    // The new file is tried before it replaces the current one, and a failure drops the current
    // one as well. So file_ is either null or a file that opened, which active() relies on.
    if (!file->open()) {
        file_.reset();
        return false;
    }
    file_ = std::move(file);
    return true;
}

bool TrafficLog::openFile(const QString &folder)
{
    return openFile(folder, kTrafficFileBound, kTrafficFileCount);
}

void TrafficLog::closeFile()
{
    file_.reset();
}

QString TrafficLog::folder() const
{
    return file_ ? file_->folder() : QString();
}

int TrafficLog::addListener(Listener listener)
{
    // Ids count up and are not handed out again after a removal, so a late removeListener cannot
    // hit a newer listener.
    const int id = nextListener_++;
    listeners_.append({id, std::move(listener)});
    return id;
}

void TrafficLog::removeListener(int id)
{
    listeners_.removeIf([id](const std::pair<int, Listener> &l) { return l.first == id; });
}

QString TrafficLog::faultText(int fault) const
{
    return kTrafficPortFaultText.arg(faultText_ ? faultText_(fault) : QString::number(fault));
}

QDateTime TrafficLog::now()
{
    if (now_)
        return now_();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The absolute difference also catches a clock that was set back. A change of the local offset
    // can show up to a minute late.
    if (offsetCheckedAt_ < 0 || qAbs(ms - offsetCheckedAt_) > 60000) {
        utcOffset_ = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetCheckedAt_ = ms;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, utcOffset_);
}

void TrafficLog::emitLine(TrafficDirection direction, const QString &command,
                          const QString &destination, const QByteArray &bytes,
                          const QString &outcome)
{
    TrafficRecord record;
    record.time = now();
    if (place_) {
        const TrafficPlace place = place_();
        // The system name is added in brackets only when it tells more than the port item does.
        record.port = place.systemName.isEmpty() || place.systemName == place.portItem
                          ? place.portItem
                          : QStringLiteral("%1（%2）").arg(place.portItem, place.systemName);
        record.baud = place.baud;
    }
    record.direction = direction;
    record.command = command;
    record.destination = destination;
    record.bytes = bytes;
    record.outcome = outcome;
    const QString line = FormatTrafficLine(record);
    if (file_)
        file_->append(line);
    // A listener may leave while it is told.
    const auto listeners = listeners_;
    for (const auto &[id, listener] : listeners) {
        if (listener)
            listener(line);
    }
}

void TrafficLog::emitFrame(const QByteArray &frame, const QString &outcome)
{
    // Kept after the line is out, because a reply is logged under the command and destination of
    // the frame before it.
    last_ = LabelFrame(frame);
    emitLine(TrafficDirection::Sent, last_.command, last_.destination, frame, outcome);
}

void TrafficLog::written(const QByteArray &bytes, int fault)
{
    if (!active())
        return;
    pending_ += bytes;
    // The rest of the frame is not waited for: all bytes gathered so far, those of the failed
    // write included, make one line. The fault is remembered in case portFault() is told of it
    // next.
    if (fault != 0) {
        emitFrame(pending_, faultText(fault));
        pending_.clear();
        faultLogged_ = fault;
        return;
    }
    faultLogged_ = 0;
    // One write can complete a frame, hold several or end inside one. A 70-byte frame written as
    // 64 and 6 bytes stays in pending_ after the first write and becomes one line after the
    // second.
    while (!pending_.isEmpty()) {
        const int length = FrameLength(pending_);
        if (length == 0)
            break;   // the rest of the frame is still to come
        if (length < 0) {
            // Not a frame the devices know: logged as it was written.
            emitFrame(pending_, kTrafficSentText);
            pending_.clear();
            break;
        }
        emitFrame(pending_.left(length), kTrafficSentText);
        pending_.remove(0, length);
    }
}

void TrafficLog::replied(const ReplyTrace &reply)
{
    if (!active())
        return;
    // Must come before last_ is used below: flushing an unfinished frame sets last_ to that frame,
    // which is the one this reply belongs to.
    endFrames();
    QString outcome;
    switch (reply.result) {
    case ReplyResult::Answered:
        outcome = kTrafficAnsweredText;
        break;
    case ReplyResult::Silent:
        outcome = kTrafficSilentText.arg(reply.timeoutMs);
        break;
    case ReplyResult::WrongLength:
        outcome = kTrafficWrongLengthText.arg(reply.expected);
        break;
    case ReplyResult::Incomplete:
        outcome = kTrafficIncompleteText.arg(reply.expected);
        break;
    case ReplyResult::PortFault:
        outcome = faultText(reply.fault);
        break;
    case ReplyResult::Acknowledged:
        // Each answer is a single byte, so three bytes received are told as three answers.
        outcome = kTrafficAcknowledgedText.arg(reply.bytes.size());
        break;
    case ReplyResult::NotAcknowledgement:
        outcome = kTrafficNotAcknowledgementText;
        break;
    case ReplyResult::Stopped:
        outcome = kTrafficStoppedText;
        break;
    }
    emitLine(TrafficDirection::Received, last_.command, last_.destination, reply.bytes, outcome);
    // Any other ending clears the memory, so an old fault cannot hide a new one.
    faultLogged_ = reply.result == ReplyResult::PortFault ? reply.fault : 0;
}

void TrafficLog::portFault(int fault)
{
    if (!active() || fault == 0)
        return;
    endFrames();
    // The write or read that met it has told of it already, once.
    if (fault == faultLogged_) {
        // Cleared after one match, so the same fault met again later gets a line of its own.
        faultLogged_ = 0;
        return;
    }
    emitLine(TrafficDirection::Port, QString(), QString(), QByteArray(), faultText(fault));
}

void TrafficLog::endFrames()
{
    if (pending_.isEmpty())
        return;
    // The last listener or the file may have gone since the bytes were gathered. They are then
    // dropped without a line, but still cleared, so they cannot run into the next frame.
    if (active())
        emitFrame(pending_, kTrafficUnfinishedText);
    pending_.clear();
}

} // namespace devlink
