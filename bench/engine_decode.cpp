// How fast the virtual device decodes frames, against what a 115200 baud
// line can carry.

#include "link/command_frame.h"
#include "platform/gbk_codec.h"
#include "sim/device_bus.h"

#include "ratio_line.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    devlink::Destination all;
    devlink::Destination queue;
    queue.address = 255;
    queue.queueAddresses = QByteArray("\x01\x02\x03", 3);
    const QByteArray codes = platform::toGbk(QStringLiteral("欢迎使用多功能彩色滚动字幕机，今日新闻播报完毕。"));
    QByteArray mix;
    int framesPerMix = 0;
    // Each call must add exactly one frame, headers joined with their blocks, because framesPerMix
    // feeds both the wire rate and the final check. The six calls below make it 6.
    auto add = [&](const QByteArray &b) { mix += b; ++framesPerMix; };
    add(devlink::ScanProbeCommand(1));
    // The size block takes the length of the encoded bytes, not the number of characters.
    add(devlink::ScrollTextHeader(all, devlink::kScrollRefresh)
        + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes);
    add(devlink::DisplayFunctionCommand(queue, 17));
    add(devlink::TimedCloseCommand(all, 30, true));
    add(devlink::ScrollParametersHeader(all) + devlink::ScrollParametersBlock(devlink::ScrollParameters{}));
    add(devlink::ScanProbeCommand(9));   // for another device

    const int rounds = 20000;
    QByteArray stream;
    for (int i = 0; i < rounds; ++i)
        stream += mix;
    sim::DeviceBus bus;
    bus.add(sim::DeviceConfig{});
    QElapsedTimer timer;
    timer.start();
    qint64 frames = 0;
    // Pieces of 64 bytes ignore frame boundaries, so a frame may be split between two feeds and
    // the bus has to carry the partial frame over.
    for (qsizetype at = 0; at < stream.size(); at += 64) {
        const sim::BusResult r = bus.feed(stream.mid(at, 64), 115200, timer.elapsed());
        frames += r.events.size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double fps = frames / seconds;
    // Ten bits a byte gives 11520 bytes/s, divided by the mean frame length; a mean of 20 bytes
    // would give 576 frames/s.
    const double wireFps = 115200.0 / 10.0 / (double(mix.size()) / framesPerMix);
    std::printf("engine decode: %lld frames (%lld bytes) in %.3f s = %.0f frames/s, %.1f MB/s\n",
                static_cast<long long>(frames), static_cast<long long>(stream.size()), seconds, fps,
                stream.size() / seconds / 1e6);
    std::printf("a 115200 baud line carries %.0f such frames/s: ratio %.0f x\n", wireFps, fps / wireFps);
    bench::PrintRatio("engine_decode", fps / wireFps,
                      "frames/s decoded by the virtual device / frames/s a 115200 baud line carries");
    // The count must match exactly, 20000 x 6 = 120000, so a lost or an extra event fails the run.
    // The frame for the other device is expected to count too.
    return frames == qint64(rounds) * framesPerMix ? 0 : 1;
}
