/*
 * Stands in for the serial hardware: ports made by the factory take each write at once, report no
 * fault and have nothing to read. They share the factory's byte buffer and reply flag through
 * shared pointers, so what was sent outlives the port. The collected bytes can then go through the
 * simulator's frame reader to become lines of hex with an explanation.
 */
#include "ctl/dry_run.h"

#include "sim/frame_decoder.h"
#include "sim/frame_reader.h"

namespace ctl {

namespace {

class DryRunPort : public platform::SerialPort {
public:
    DryRunPort(QString name, std::shared_ptr<QByteArray> written, std::shared_ptr<bool> replyAwaited)
        : name_(std::move(name)), written_(std::move(written)), replyAwaited_(std::move(replyAwaited)) {}
    QString systemName() const override { return name_; }
    int open() override
    {
        open_ = true;
        return platform::FaultNone;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int setBaudRate(int baud) override
    {
        baud_ = baud;
        return platform::FaultNone;
    }
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override
    {
        written_->append(bytes);
        return platform::FaultNone;
    }
    // Nothing is ever pending, so a caller waiting for output to drain is done at once.
    qint64 bytesToWrite() const override { return 0; }
    // Merely asking for input marks a reply as awaited.
    qint64 bytesAvailable() const override
    {
        *replyAwaited_ = true;
        return 0;
    }
    QByteArray readAll() override
    {
        *replyAwaited_ = true;
        return {};
    }
    void clear() override {}
    int pendingFault() const override { return platform::FaultNone; }

private:
    QString name_;
    std::shared_ptr<QByteArray> written_;
    std::shared_ptr<bool> replyAwaited_;
    bool open_ = false;
    int baud_ = 115200;
};

QString SpacedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

std::unique_ptr<platform::SerialPort> DryRunPortFactory::create(const QString &systemName)
{
    return std::make_unique<DryRunPort>(systemName, written_, replyAwaited_);
}

QStringList DescribeWrittenFrames(const QByteArray &bytes)
{
    QStringList lines;
    sim::FrameReader reader;
    // Fed at time 0 and polled at 1 << 30 (1073741824), so that the wait for the rest of an
    // unfinished frame counts as over.
    QList<sim::ReadEvent> events = reader.feed(bytes, 0);
    // What is left waits for bytes that will not come.
    events.append(reader.poll(1 << 30));
    for (const sim::ReadEvent &event : events) {
        if (event.frame) {
            const sim::FrameInfo info = sim::describeFrame(*event.frame);
            // One arg() call with all the texts fills the places in a single pass, so a "%1"
            // inside a meaning stays as it is.
            lines.append(QStringLiteral("%1  # %2: %3")
                             .arg(SpacedHex(event.frame->bytes), info.name, info.meaning));
        } else if (!event.skipped.bytes.isEmpty()) {
            lines.append(QStringLiteral("%1  # not a frame: %2")
                             .arg(SpacedHex(event.skipped.bytes), event.skipped.reason));
        }
    }
    return lines;
}

} // namespace ctl
