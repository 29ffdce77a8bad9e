/*
 * Stands in for the clock, port, dialogs and prompts, so that a test scripts their answers
 * beforehand and inspects their records afterwards. Time is shared: a pause moves the fake clock,
 * and that makes scheduled replies due and stamps prompts. Where a Trace is given, the fakes add
 * their events to it, which shows the order between them.
 */
#include "support/fakes.h"

#include "link/hex_text.h"

namespace testing {

QStringList Trace::matching(const QString &prefix) const
{
    QStringList out;
    for (const QString &e : events)
        if (e.startsWith(prefix))
            out << e;
    return out;
}

void FakeClock::pause(int ms)
{
    pauses << ms;
    if (trace_)
        trace_->add(QStringLiteral("pause %1").arg(ms));
    // A negative pause is recorded as asked but does not turn time back.
    now_ += qMax(ms, 0);
    if (onPause)
        onPause();
}

int FakeSerialPort::open()
{
    // Counted before the fault check, so failed attempts are in opens too.
    ++opens;
    if (trace_)
        trace_->add(QStringLiteral("open %1").arg(name_));
    if (openFault != platform::FaultNone)
        return openFault;
    open_ = true;
    // A new open forgets an earlier disconnection, so a test can let the port come back.
    pendingFault_ = platform::FaultNone;
    return platform::FaultNone;
}

void FakeSerialPort::close()
{
    // Closing a closed port leaves no record, so closes counts real closings only.
    if (!open_)
        return;
    ++closes;
    open_ = false;
    if (trace_)
        trace_->add(QStringLiteral("close"));
}

int FakeSerialPort::setBaudRate(int baud)
{
    baud_ = baud;
    if (trace_)
        trace_->add(QStringLiteral("baud %1").arg(baud));
    return platform::FaultNone;
}

// Refused writes are not recorded: the checks come first, and writes holds only what was accepted.
int FakeSerialPort::write(const QByteArray &bytes)
{
    if (!open_)
        return platform::FaultPortNotOpen;
    if (pendingFault_ != platform::FaultNone)
        return pendingFault_;
    // With 2, two writes succeed and the third reports the disconnection, which then stays
    // pending. Reopening clears the fault but not writes, so the next write fails again.
    if (failAfterWrites >= 0 && writes.size() >= failAfterWrites) {
        pendingFault_ = platform::FaultDisconnected;
        return pendingFault_;
    }
    writes << bytes;
    writeBauds << baud_;
    if (trace_)
        trace_->add(QStringLiteral("write ") + devlink::toHexText(bytes));
    // Runs last, when the write is already recorded, so the callback can look at writes and answer
    // with receive().
    if (onWrite)
        onWrite(bytes);
    return platform::FaultNone;
}

// Moves replies whose time has come into the receive buffer. It is const because bytesAvailable
// calls it, hence the mutable members.
void FakeSerialPort::deliver() const
{
    for (qsizetype i = 0; i < scheduled_.size();) {
        if (scheduled_[i].at <= clock_.nowMs()) {
            rx_ += scheduled_[i].bytes;
            // The next entry slides into place i, so i stays. Replies due together arrive in the
            // order they were scheduled, whatever their times.
            scheduled_.removeAt(i);
        } else {
            ++i;
        }
    }
}

qint64 FakeSerialPort::bytesAvailable() const
{
    if (!open_)
        return 0;
    deliver();
    return rx_.size();
}

QByteArray FakeSerialPort::readAll()
{
    deliver();
    QByteArray out = rx_;
    rx_.clear();
    return out;
}

void FakeSerialPort::clear()
{
    ++clears;
    // Only received bytes go; a reply scheduled for later still arrives.
    rx_.clear();
}

QByteArray FakeSerialPort::written() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

std::unique_ptr<platform::SerialPort> FakePortFactory::create(const QString &systemName)
{
    auto port = std::make_unique<FakeSerialPort>(systemName, clock_, trace_);
    created << systemName;
    // A plain pointer to a port the caller owns, valid only as long as that port lives.
    last = port.get();
    if (setup)
        setup(*port);
    return port;
}

void ScriptedDialogs::message(const QString &title, const QString &text, platform::MessageIcon icon)
{
    messages.append({title, text, icon});
    if (trace_)
        trace_->add(QStringLiteral("message %1|%2").arg(title, text));
}

bool ScriptedDialogs::question(const QString &title, const QString &text, bool defaultYes)
{
    questions << text;
    if (trace_)
        trace_->add(QStringLiteral("question %1|%2").arg(title, text));
    // Each question uses up one answer; once they run out, the default given by the caller
    // decides.
    return answers.isEmpty() ? defaultYes : answers.takeFirst();
}

QString ScriptedDialogs::chooseOpenFile(const QString &, const QString &)
{
    return files.isEmpty() ? QString() : files.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.text;
    return out;
}

void RecordingPrompts::ShowPrompt(const QString &text)
{
    shown << QStringLiteral("show ") + text;
    visible = true;
    if (trace_)
        trace_->add(QStringLiteral("show ") + text);
}

void RecordingPrompts::FlashPrompt(const QString &text, int ms)
{
    shown << QStringLiteral("flash %1 %2").arg(text).arg(ms);
    flashes.append({clock_.nowMs(), text});
    if (trace_)
        trace_->add(QStringLiteral("flash %1 %2").arg(text).arg(ms));
    visible = true;
    // The prompt is visible while time passes, so a callback on the clock's pause can see it.
    clock_.pause(ms);
    visible = false;
}

void RecordingPrompts::HidePrompt()
{
    shown << QStringLiteral("hide");
    visible = false;
    if (trace_)
        trace_->add(QStringLiteral("hide"));
}

void RecordingPrompts::ShowSendProgress(const QString &text)
{
    progress.append({clock_.nowMs(), text});
    progressVisible = true;
}

void RecordingPrompts::HideSendProgress()
{
    progress.append({clock_.nowMs(), QString()});
    progressVisible = false;
}

QString ReplyText(const std::optional<QByteArray> &reply)
{
    return reply ? devlink::toHexText(*reply) : QStringLiteral("Err");
}

QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace testing
