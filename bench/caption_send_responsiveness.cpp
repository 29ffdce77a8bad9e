// How long the main window goes without painting while it sends a long
// caption: the real window, the real clock and captionsim at wire speed on a
// pseudo-terminal as COM1; a 1000-character caption in "滚动—大号字" sent
// with the window's own "刷新发送" button. A 10 ms timer asks the window to
// repaint and its paint events are timed; prints the longest gap between
// paints from the click to the end of the send (the 2000 ms completion
// prompt included).
//
//   bench_caption_send_responsiveness [characters (1-2000, default 1000)] [captionsim]

#include "bench_support.h"

#include "captions/send_mode.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "shell/link_bar.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int characters = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 1000, 1, 2000);
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CAPTIONSIM_PATH);

    bench::SimRun sim;
    if (!sim.start(simPath, {"--wire-speed", "-a", "1", "--idle-timeout", "120"}))
        return 1;
    const QString pty = sim.pty();

    QTemporaryDir dir;
    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    bench::PrintingDialogs dialogs;
    settings::SettingsStore settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")));
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    bench::KeepTrafficLog(link, settings.folder());
    shell::MainWindow window(link, clock, dialogs, settings, dir.path());
    window.startUp();
    for (int i = 0; i < 100 && window.portTestPending(); ++i)
        clock.pause(50);
    window.linkBar().choosePort(1);
    if (window.sendMode() != captions::ScrollLarge)
        window.chooseSendMode(captions::ScrollLarge);

    const QString sentence = QStringLiteral("今日新闻：本市明天多云转晴，气温十八到二十六度，请注意防晒。");
    QString caption;
    while (caption.size() < characters)
        caption += sentence;
    caption.truncate(characters);
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1_0"));
    auto *refresh = window.findChild<QPushButton *>(QStringLiteral("Command25_0"));
    if (!editor || !refresh) {
        std::fprintf(stderr, "the caption panel has no RichTextBox1_0 or Command25_0\n");
        return 1;
    }
    editor->setPlainText(caption);

    bench::PaintWatch watch(window);
    clock.pause(300);   // settle: the window paints at its own pace
    const qint64 from = watch.nowNs();
    refresh->click();
    const qint64 to = watch.nowNs();
    const double longest = watch.longestGapMs(from, to);

    int frames = 0;
    bool intact = false;
    sim.finish([&](const QJsonObject &line) {
        if (line.value("type").toString() != QLatin1String("frame"))
            return;
        ++frames;
        const QJsonObject fields = line.value("fields").toObject();
        intact = line.value("cmd").toString() == QLatin1String("0x22")
                 && fields.value("text").toString() == caption
                 && fields.value("length").toInt() == 2 * characters;
    });

    std::printf("caption of %d characters sent with \"%s\" through captionsim at wire speed: %.2f s "
                "(completion prompt 2.00 s); %d frame heard, %s\n",
                characters, qPrintable(refresh->text()), (to - from) / 1e9, frames,
                intact ? "intact" : "NOT intact");
    std::printf("window: longest time without painting %.1f ms (%d paints, one asked for every 10 ms)\n",
                longest, watch.paintsBetween(from, to));
    bench::PrintRatio("caption_send_no_paint", longest / bench::kFrameMs,
                      "longest time the main window does not paint during a caption send / 16 ms (one frame)");
    return frames == 1 && intact && dialogs.messages == 0 ? 0 : 1;
}
