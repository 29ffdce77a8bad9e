#pragma once
// --dry-run: a port that takes what is written and opens nothing, a clock
// that never waits, and the written bytes read back into frames the way a
// device reads them, one line each.

#include "link/device_link.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace ctl {

// Time moves only by the pauses asked for.
class InstantClock : public platform::Clock {
public:
    qint64 nowMs() const override { return now_; }
    void pause(int ms) override { now_ += qMax(ms, 0); }

private:
    qint64 now_ = 0;
};

class DryRunPortFactory : public devlink::PortFactory {
public:
    std::unique_ptr<platform::SerialPort> create(const QString &systemName) override;
    // Everything written to any port made here, in order.
    const QByteArray &written() const { return *written_; }
    // An operation looked for a reply: from then on what it reports is
    // about a reply nothing could give.
    bool replyAwaited() const { return *replyAwaited_; }

private:
    std::shared_ptr<QByteArray> written_ = std::make_shared<QByteArray>();
    std::shared_ptr<bool> replyAwaited_ = std::make_shared<bool>(false);
};

// The bytes as frames: upper-case hex, two digits a byte, a space between
// them, then "  # " and what the frame does. Bytes that make no frame get a
// line of their own saying so.
QStringList DescribeWrittenFrames(const QByteArray &bytes);

inline const QString kDryRunNoRepliesText = QStringLiteral("试运行不连接设备，收不到应答，应答未检查。");

} // namespace ctl
