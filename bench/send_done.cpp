// When "操作完成" comes: the real window, the real clock and captionsim at
// wire speed on a pseudo-terminal as COM1, the line at 1200 and at 115200
// baud; a 900-character caption in "滚动—大号字" sent with "刷新发送". Times
// the click to "操作完成" and to the moment captionsim has the whole frame,
// against the wire time of the bytes (10 bits a byte). The completion prompt
// itself (2 s) comes after and is not counted.
//
//   bench_send_done [characters (1-2000, default 900)] [captionsim]

#include "bench_support.h"

#include "captions/send_mode.h"
#include "link/device_link.h"
#include "operation/prompts.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "shell/link_bar.h"
#include "shell/main_window.h"
#include "widgets/status_overlay.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Run {
    bool ok = false;
    qint64 doneMs = -1;    // click to "操作完成"
    qint64 heardMs = -1;   // click to captionsim holding the whole frame
    qint64 wireMs = 0;     // the frame's bytes on the wire
};

Run sendAt(const QString &simPath, int baudIndex, int baud, const QString &caption)
{
    Run run;
    bench::SimRun sim;
    if (!sim.start(simPath, {"--wire-speed", "-a", "1", "--baud-code", QString::number(baudIndex),
                             "--idle-timeout", "120"}))
        return run;
    const QString pty = sim.pty();

    QTemporaryDir dir;
    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    bench::PrintingDialogs dialogs;
    settings::SettingsStore settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")));
    settings.ensureFolder();
    settings.writeFile(QStringLiteral("BTL.TXT"), QString::number(baudIndex));
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    shell::MainWindow window(link, clock, dialogs, settings, dir.path());
    window.startUp();
    for (int i = 0; i < 100 && window.portTestPending(); ++i)
        clock.pause(50);
    if (window.sendMode() != captions::ScrollLarge)
        window.chooseSendMode(captions::ScrollLarge);
    if (link.baudRate() != baud) {
        std::fprintf(stderr, "the link is at %d baud, not %d\n", link.baudRate(), baud);
        return run;
    }
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1_0"));
    auto *refresh = window.findChild<QPushButton *>(QStringLiteral("Command25_0"));
    if (!editor || !refresh) {
        std::fprintf(stderr, "the caption panel has no RichTextBox1_0 or Command25_0\n");
        return run;
    }
    editor->setPlainText(caption);
    clock.pause(300);

    QDateTime done;
    window.overlay().setBeep([&] {
        if (!done.isValid() && window.overlay().text().contains(operation::kDoneText))
            done = QDateTime::currentDateTime();
    });
    const QDateTime pressed = QDateTime::currentDateTime();
    refresh->click();

    int frames = 0;
    bool intact = false;
    QDateTime heard;
    sim.finish([&](const QJsonObject &line) {
        if (line.value("type").toString() != QLatin1String("frame"))
            return;
        ++frames;
        const QJsonObject fields = line.value("fields").toObject();
        intact = line.value("cmd").toString() == QLatin1String("0x22")
                 && fields.value("text").toString() == caption
                 && fields.value("length").toInt() == 2 * caption.size();
        const QTime at = QTime::fromString(line.value("time").toString(), QStringLiteral("HH:mm:ss.zzz"));
        heard = QDateTime(pressed.date(), at);
    });
    // Header, size block and two bytes a character.
    run.wireMs = devlink::WireTimeMs(6 + 3 + 2 * caption.size(), baud);
    run.doneMs = done.isValid() ? pressed.msecsTo(done) : -1;
    run.heardMs = heard.isValid() ? pressed.msecsTo(heard) : -1;
    run.ok = frames == 1 && intact && done.isValid() && dialogs.messages == 0;
    std::printf("%6d baud: wire %6lld ms, captionsim has the frame after %6lld ms, 操作完成 after %6lld ms "
                "(%+lld ms after the frame)%s\n",
                baud, run.wireMs, run.heardMs, run.doneMs, run.doneMs - run.heardMs,
                run.ok ? "" : ", NOT intact or not done");
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int characters = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 900, 1, 2000);
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CAPTIONSIM_PATH);

    const QString sentence = QStringLiteral("今日新闻：本市明天多云转晴，气温十八到二十六度，请注意防晒。");
    QString caption;
    while (caption.size() < characters)
        caption += sentence;
    caption.truncate(characters);

    std::printf("caption of %d characters, \"刷新发送\" to \"操作完成\":\n", characters);
    const Run slow = sendAt(simPath, 0, 1200, caption);
    const Run fast = sendAt(simPath, 7, 115200, caption);
    if (!slow.ok || !fast.ok)
        return 1;
    bench::PrintRatio("send_done_1200", double(slow.doneMs) / double(slow.wireMs),
                      "\"刷新发送\" to \"操作完成\" for 900 characters at 1200 baud / their wire time");
    // Never before the devices have it all.
    return slow.doneMs >= slow.heardMs && fast.doneMs >= fast.heardMs ? 0 : 1;
}
