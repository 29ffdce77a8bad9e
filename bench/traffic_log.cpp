// What the traffic log costs a frame: frames written through the link's
// block writer to a port that takes bytes at once, on a clock that never
// waits, with the log kept in files (1 MiB x 5, rotating all through) and
// without it; each frame followed by its reply where it has one. The
// difference per frame is set against the frame's own time on a 115200 baud
// wire, which the send spends anyway.
//
//   bench_traffic_log [frames (default 100000)]

#include "ratio_line.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

class InstantClock : public platform::Clock {
public:
    qint64 nowMs() const override { return now_; }
    void pause(int ms) override { now_ += ms; }

private:
    qint64 now_ = 0;
};

// Takes every byte at once; holds a one-byte reply after each probe.
class SinkPort : public platform::SerialPort {
public:
    QString systemName() const override { return QStringLiteral("/dev/ttyBench0"); }
    int open() override { open_ = true; return platform::FaultNone; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int setBaudRate(int baud) override { baud_ = baud; return platform::FaultNone; }
    int baudRate() const override { return baud_; }
    int write(const QByteArray &bytes) override
    {
        if (bytes.size() == 6 && quint8(bytes.at(3)) == devlink::CmdScanProbe)
            rx_ = bytes.mid(2, 1);
        return platform::FaultNone;
    }
    qint64 bytesToWrite() const override { return 0; }
    qint64 bytesAvailable() const override { return rx_.size(); }
    QByteArray readAll() override { return std::exchange(rx_, {}); }
    void clear() override { rx_.clear(); }
    int pendingFault() const override { return platform::FaultNone; }

private:
    bool open_ = false;
    int baud_ = 115200;
    QByteArray rx_;
};

class SinkFactory : public devlink::PortFactory {
public:
    std::unique_ptr<platform::SerialPort> create(const QString &) override
    {
        return std::make_unique<SinkPort>();
    }
};

// ns per frame for work(i) run frames times, the best of three rounds.
double NsPerFrame(int frames, const std::function<void(int)> &work)
{
    double best = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            work(i);
        best = std::min(best, double(timer.nsecsElapsed()) / frames);
    }
    return best;
}

double WireNs(qsizetype bytes)
{
    return double(bytes) * 10 * 1e9 / 115200;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int frames = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 100000, 100, 10000000);

    QTemporaryDir dir;
    InstantClock clock;
    SinkFactory factory;
    devlink::DeviceLink link(factory, clock, [](int) { return QStringLiteral("/dev/ttyBench0"); });
    link.setPortNumber(1);
    if (link.OpenPortIfClosed() != 0)
        return 1;

    // A probe and its answer, as a scan does.
    auto probe = [&link](int i) {
        devlink::WriteBlocks(link, devlink::ScanProbeCommand(quint8(i % 255)));
        devlink::ReadReply(link, 1, 301);
    };
    // A caption of 1000 characters: header, size block and 2000 code bytes.
    const QByteArray codes(2000, char(0xB0));
    devlink::Destination all;
    auto caption = [&link, &codes, &all](int) {
        devlink::WriteBlocks(link, devlink::ScrollTextHeader(all, devlink::kScrollRefresh));
        devlink::WriteBlocks(link, devlink::ScrollTextSizeBlock(0, quint16(codes.size())));
        devlink::WriteBlocks(link, codes);
    };
    const int captions = std::max(frames / 20, 100);

    const double probeBare = NsPerFrame(frames, probe);
    const double captionBare = NsPerFrame(captions, caption);
    const QString folder = devlink::TrafficLogFolder(dir.path());
    if (!link.trafficLog().openFile(folder))
        return 1;
    const double probeLogged = NsPerFrame(frames, probe);
    const double captionLogged = NsPerFrame(captions, caption);

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QStringList tail = devlink::ReadTrafficLogTail(folder, 1);
    std::printf("%d probes with their answers: %.0f ns each without the log, %.0f ns with it "
                "(2 lines: the probe and the answer)\n",
                frames, probeBare, probeLogged);
    std::printf("%d captions of 2009 bytes (32 writes): %.0f ns each without the log, %.0f ns with it "
                "(1 line)\n",
                captions, captionBare, captionLogged);
    std::printf("log files: %s; last line: %s\n", qPrintable(files.join(QStringLiteral(", "))),
                qPrintable(tail.value(0).left(120)));
    const double probeCost = std::max(0.0, probeLogged - probeBare);
    const double captionCost = std::max(0.0, captionLogged - captionBare);
    std::printf("traffic log cost: %.0f ns per probe and answer, %.0f ns per 2009-byte caption frame\n",
                probeCost, captionCost);
    std::printf("traffic log cost per frame: %.0f ns per line (%.0f ns for a probe line with its answer's "
                "line); a probe takes %.0f ns on a 115200 baud wire\n",
                probeCost / 2, probeCost, WireNs(6));
    bench::PrintRatio("traffic_log_frame", probeCost / 2 / WireNs(6),
                      "traffic log time per line (a probe or its answer, kept in the files) / the probe's 115200 baud wire time");
    return files.contains(devlink::kTrafficLogName) && !tail.isEmpty() ? 0 : 1;
}
