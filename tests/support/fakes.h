#pragma once
// Fakes for operation tests: a port that records every write and plays
// scripted replies, a clock that records pauses and only moves when paused,
// dialogs that record messages and answer questions from a script, and
// prompts that record what was shown.

#include "link/device_link.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/serial_port.h"
#include "operation/prompts.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace testing {

// One shared, ordered record of what happened ("open", "write 5A5B...",
// "pause 2", "baud 9600", "close", "message 警告！|text").
struct Trace {
    QStringList events;
    void add(const QString &e) { events << e; }
    QStringList matching(const QString &prefix) const;
};

class FakeClock : public platform::Clock {
public:
    explicit FakeClock(Trace *trace = nullptr) : trace_(trace) {}
    qint64 nowMs() const override { return now_; }
    void pause(int ms) override;
    void advance(qint64 ms) { now_ += ms; }
    QList<int> pauses;
    // Called on every pause, after time has moved (a device can act then).
    std::function<void()> onPause;

private:
    Trace *trace_;
    qint64 now_ = 1000;
};

class FakeSerialPort : public platform::SerialPort {
public:
    FakeSerialPort(QString name, FakeClock &clock, Trace *trace = nullptr)
        : name_(std::move(name)), clock_(clock), trace_(trace) {}

    QString systemName() const override { return name_; }
    int open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    int setBaudRate(int baud) override;
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return outputQueued; }
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void clear() override;
    int pendingFault() const override { return pendingFault_; }

    // Script.
    int openFault = platform::FaultNone;
    qint64 outputQueued = 0;           // what bytesToWrite reports
    int failAfterWrites = -1;          // the port vanishes after this many writes
    // Bytes that arrive at a given clock time.
    void scheduleReply(qint64 atMs, const QByteArray &bytes) { scheduled_.append({atMs, bytes}); }
    void receive(const QByteArray &bytes) { rx_ += bytes; }
    void vanish() { pendingFault_ = platform::FaultDisconnected; }
    // Called with every write; may call receive().
    std::function<void(const QByteArray &)> onWrite;

    // Record.
    QList<QByteArray> writes;
    QList<int> writeBauds;   // the line speed of each write
    int opens = 0;
    int closes = 0;
    int clears = 0;
    QByteArray written() const;

private:
    void deliver() const;
    struct Scheduled {
        qint64 at;
        QByteArray bytes;
    };
    QString name_;
    FakeClock &clock_;
    Trace *trace_;
    bool open_ = false;
    int baud_ = 115200;
    int pendingFault_ = platform::FaultNone;
    mutable QByteArray rx_;
    mutable QList<Scheduled> scheduled_;
};

// Hands out FakeSerialPorts and keeps them for inspection.
class FakePortFactory : public devlink::PortFactory {
public:
    FakePortFactory(FakeClock &clock, Trace *trace = nullptr) : clock_(clock), trace_(trace) {}
    std::unique_ptr<platform::SerialPort> create(const QString &systemName) override;
    // The last port made (owned by the link).
    FakeSerialPort *last = nullptr;
    QStringList created;
    // Applied to every new port.
    std::function<void(FakeSerialPort &)> setup;

private:
    FakeClock &clock_;
    Trace *trace_;
};

struct Message {
    QString title;
    QString text;
    platform::MessageIcon icon;
};

class ScriptedDialogs : public platform::Dialogs {
public:
    explicit ScriptedDialogs(Trace *trace = nullptr) : trace_(trace) {}
    void message(const QString &title, const QString &text, platform::MessageIcon icon) override;
    bool question(const QString &title, const QString &text, bool defaultYes) override;
    QString chooseOpenFile(const QString &title, const QString &filter) override;

    QList<Message> messages;
    QStringList questions;
    QList<bool> answers;        // answered in order; the default when empty
    QStringList files;          // chosen in order; cancelled when empty
    QStringList texts() const;

private:
    Trace *trace_;
};

class RecordingPrompts : public operation::Prompts {
public:
    explicit RecordingPrompts(platform::Clock &clock, Trace *trace = nullptr)
        : clock_(clock), trace_(trace) {}
    void ShowPrompt(const QString &text) override;
    void FlashPrompt(const QString &text, int ms) override;
    void HidePrompt() override;
    void ShowSendProgress(const QString &text) override;
    void HideSendProgress() override;
    QStringList shown;   // "show X", "flash X 2000", "hide"
    bool visible = false;
    // The send progress as it changed, with the clock's time; the empty text
    // where it was hidden.
    struct ProgressStep {
        qint64 atMs;
        QString text;
    };
    QList<ProgressStep> progress;
    bool progressVisible = false;
    // The clock's time of each flash, by text.
    QList<ProgressStep> flashes;

private:
    platform::Clock &clock_;
    Trace *trace_;
};

// Bytes from spaced hex ("5A 5B FF").
QByteArray hex(const char *spaced);
// A reply as upper-case hex digits, "Err" when there was none.
QString ReplyText(const std::optional<QByteArray> &reply);

} // namespace testing
