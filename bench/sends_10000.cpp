// 10 000 caption sends in a row to captionsim on a pseudo-terminal, each with
// its own text, through the caption send operation and the link as the
// program uses them (the port opened and closed for every send). captionsim
// reads at full speed and its JSON lines go to a file; afterwards every frame
// it heard is checked against what was sent. The process's resident memory
// is taken after 1 000 and after all the sends.
//
// The window's send would wait out its 2000 ms completion prompt each time;
// here the prompts are silent and the clock's pauses are real event-loop
// pauses shortened by a divisor (default 50: the 100 ms before the port
// closes becomes 2 ms, the 20 ms between the parts of the caption frame a
// pass of the event loop that still writes each part on its own), so 10 000
// sends take well under a minute. A divisor of 20 keeps 1 ms between the
// parts and takes about two and a half minutes.
//
//   bench_sends_10000 [sends (default 10000)] [pause divisor (default 50)] [captionsim]

#include "bench_support.h"

#include "captions/caption_memory.h"
#include "captions/caption_send.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "platform/process_memory.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Real pauses (a local event loop, so the port moves its bytes), each
// divided by a factor; the time itself is the real time.
class ShortPauseClock : public platform::Clock {
public:
    explicit ShortPauseClock(int divisor) : divisor_(divisor) {}
    qint64 nowMs() const override { return real_.nowMs(); }
    void pause(int ms) override { real_.pause(ms / divisor_); }

private:
    platform::SystemClock real_;
    int divisor_;
};

// The caption of send n, as typed, with the number in ASCII digits.
QString CaptionOf(int n)
{
    return QStringLiteral("第%1条：今日新闻播报完毕，谢谢收看。").arg(n);
}

// What the devices show for it: ASCII goes out in its full-width form.
QString ShownOf(int n)
{
    QString digits = QString::number(n);
    for (QChar &c : digits)
        c = QChar(0xFF10 + (c.unicode() - u'0'));
    return QStringLiteral("第%1条：今日新闻播报完毕，谢谢收看。").arg(digits);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int sends = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 10000);
    const int divisor = std::clamp(argc > 2 ? QByteArray(argv[2]).toInt() : 50, 1, 1000);
    const QString simPath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(CAPTIONSIM_PATH);
    const int early = std::min(1000, sends);

    bench::SimRun sim;
    if (!sim.start(simPath, {"-a", "1", "--idle-timeout", "60"}))
        return 1;
    const QString pty = sim.pty();

    ShortPauseClock clock(divisor);
    devlink::SystemPortFactory factory(&clock);
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    link.setPortNumber(1);
    link.setBaudRate(115200);
    bench::PrintingDialogs dialogs;
    bench::NoPrompts prompts;
    QTemporaryDir dir;
    settings::SettingsStore settings(dir.path());
    bench::KeepTrafficLog(link, dir.path());
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
    captions::CaptionMemory memory;

    captions::CaptionSendRequest request;
    request.mode = captions::ScrollLarge;
    request.button = 0;
    request.autoCloseText = QStringLiteral("0");

    QElapsedTimer timer;
    timer.start();
    qint64 earlyKb = 0;
    double earlySeconds = 0;
    int sent = 0;
    for (int n = 1; n <= sends; ++n) {
        request.text = CaptionOf(n);
        if (!captions::SendCaption(ctx, request, memory).sent) {
            std::fprintf(stderr, "send %d did not go out\n", n);
            break;
        }
        ++sent;
        if (n == early) {
            earlyKb = platform::ProcessMemoryKb("VmRSS");
            earlySeconds = timer.nsecsElapsed() / 1e9;
        }
    }
    const qint64 lateKb = platform::ProcessMemoryKb("VmRSS");
    const double seconds = timer.nsecsElapsed() / 1e9;

    // Every frame heard, in order, against what was sent. A frame that
    // matches a later send tells the ones between were lost; a frame that
    // matches none is damaged. Bytes the device skipped or could not hear
    // are shown as they were reported.
    int heard = 0, intact = 0, other = 0, lost = 0, damaged = 0;
    int next = 1;   // the send the next frame should carry
    const bool finished = sim.finish([&](const QJsonObject &line) {
        const QString type = line.value("type").toString();
        if (type == QLatin1String("skip") || type == QLatin1String("deaf")) {
            if (++other <= 5)
                std::fprintf(stderr, "captionsim %s after send %d: %s, %d bytes %s\n", qPrintable(type),
                             next - 1, qPrintable(line.value("reason").toString()), line.value("length").toInt(),
                             qPrintable(line.value("bytes").toString()));
            return;
        }
        if (type != QLatin1String("frame"))
            return;
        ++heard;
        const QJsonObject fields = line.value("fields").toObject();
        const QString text = fields.value("text").toString();
        const bool sound = line.value("cmd").toString() == QLatin1String("0x22")
                           && fields.value("kind").toString() == QLatin1String("refresh")
                           && fields.value("length").toInt() == 2 * text.size();
        int match = 0;
        for (int n = next; sound && n <= sent && n < next + 100 && !match; ++n)
            match = text == ShownOf(n) ? n : 0;
        if (match) {
            if (match > next)
                std::fprintf(stderr, "sends %d to %d lost\n", next, match - 1);
            lost += match - next;
            ++intact;
            next = match + 1;
        } else {
            if (++damaged <= 5)
                std::fprintf(stderr, "frame %d damaged: %s\n", heard, qPrintable(line.value("meaning").toString()));
            ++next;
        }
    });
    lost += sent + 1 - next;

    std::printf("%d caption sends of %d tried over a pseudo-terminal in %.1f s (%.1f ms a send, pauses / %d); "
                "first %d in %.1f s\n",
                sent, sends, seconds, seconds * 1000 / std::max(sent, 1), divisor, early, earlySeconds);
    std::printf("captionsim heard %d frames: %d intact, %d damaged, %d sends lost; %d runs of bytes skipped "
                "or not heard\n",
                heard, intact, damaged, lost, other);
    std::printf("resident memory after %d sends %.1f MiB, after %d sends %.1f MiB\n", early, earlyKb / 1024.0,
                sent, lateKb / 1024.0);
    bench::PrintRatio("sends_frames_intact", sent > 0 ? double(intact) / sent : 0,
                      "frames intact at captionsim / frames sent");
    const QByteArray compared = QStringLiteral("resident memory after %1 sends / after %2").arg(sent).arg(early).toUtf8();
    bench::PrintRatio("sends_memory_growth", earlyKb > 0 ? double(lateKb) / earlyKb : 0, compared.constData());
    const bool allIntact = finished && sent == sends && heard == sent && intact == sent && other == 0;
    return allIntact && dialogs.messages == 0 ? 0 : 1;
}
