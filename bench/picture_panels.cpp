// How the picture panels' previews keep up with typing: a 40-character logo
// text typed key by key (one key every 30 ms, a fast typist) into the static
// logo panel of a shown window, which is asked to repaint every 10 ms (as a
// window showing progress or a blinking cursor would be); the longest time
// the window went without painting and without running its event loop; then
// the time to render and pack the largest picture-text messages (41 large
// cells, 94 small cells).

#include "bench_support.h"
#include "ratio_line.h"

#include "link/device_link.h"
#include "operation/operation_context.h"
#include "pictures/picture_text.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/static_logo_panel.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

double longestGapMs(QList<qint64> times, qint64 from, qint64 to)
{
    times.append(from);
    times.append(to);
    std::sort(times.begin(), times.end());
    qint64 longest = 0;
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (times[i] >= from && times[i] <= to)
            longest = std::max(longest, times[i] - times[i - 1]);
    }
    return longest / 1e6;
}

double messageMs(const QString &text, bool small, int *cells)
{
    pictures::MessageStyle style;
    style.fontName = QStringLiteral("AR PL UMing CN");
    style.cellSize = pictures::MessageCellSize(small);
    const int rounds = 10;
    QElapsedTimer t;
    t.start();
    pictures::MessageBits bits;
    for (int i = 0; i < rounds; ++i)
        bits = pictures::RenderSlotMessageBits(text, style);
    *cells = bits.message.isEmpty() ? bits.size.width() / style.cellSize : -1;
    return t.nsecsElapsed() / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    devlink::DeviceLink link(factory, clock, [](int) { return QString(); });
    bench::PrintingDialogs dialogs;
    bench::NoPrompts prompts;
    settings::SettingsStore store(dir.filePath(QStringLiteral("savefiles")));
    operation::OperationContext ctx{link, clock, dialogs, store, prompts};

    QPlainTextEdit renderSource;
    pictures::StaticLogoPanel panel(ctx, {}, &renderSource);
    panel.setFontItems({QStringLiteral("AR PL UMing CN")});
    // Shown the way the main window opens it: with its preview drawn.
    panel.show();
    panel.open();
    auto *box = panel.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox4"));
    box->clear();
    box->setFocus();
    QApplication::processEvents();

    // Without being asked the window paints only what a key changes, so the
    // gaps would be the typist's pace, not the panel's.
    bench::PaintWatch watch(panel);
    QList<qint64> beats;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { beats << watch.nowNs(); });
    heartbeat.start(5);

    // Two lines of twenty characters.
    const QString typed = QStringLiteral("欢迎收看本台节目今日新闻播报完毕谢谢观看\n"
                                         "明天同一时间再会天气预报稍后继续请别走开");
    qsizetype next = 0;
    qint64 typingStart = 0;
    qint64 typingEnd = 0;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (next == 0)
            typingStart = watch.nowNs();
        if (next == typed.size()) {
            keys.stop();
            typingEnd = watch.nowNs();
            QTimer::singleShot(300, &app, &QCoreApplication::quit);
            return;
        }
        const QChar c = typed.at(next++);
        const int key = c == u'\n' ? int(Qt::Key_Return) : 0;
        const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    });
    keys.start(30);
    app.exec();
    heartbeat.stop();

    // One rendering on its own, as the preview does it after the last key.
    QElapsedTimer one;
    one.start();
    panel.updatePreviewNow();
    const double previewMs = one.nsecsElapsed() / 1e6;

    std::printf("typed %lld keys (%lld characters in the box) in %.0f ms; preview %s\n",
                static_cast<long long>(typed.size()),
                static_cast<long long>(box->toPlainText().size()), (typingEnd - typingStart) / 1e6,
                qPrintable(panel.preview().caption()));
    const double noPaintMs = watch.longestGapMs(typingStart, typingEnd);
    std::printf("longest time without painting while typing: %.1f ms (%d paints, one asked for every 10 ms)\n",
                noPaintMs, watch.paintsBetween(typingStart, typingEnd));
    std::printf("longest gap of the 5 ms heartbeat while typing: %.1f ms\n",
                longestGapMs(beats, typingStart, typingEnd));
    std::printf("one preview of the whole logo: %.1f ms\n", previewMs);

    int cells = 0;
    const double largeMs = messageMs(QStringLiteral("图").repeated(41), false, &cells);
    std::printf("message of %d large cells rendered and packed in %.1f ms\n", cells, largeMs);
    const int largeCells = cells;
    const double smallMs = messageMs(QStringLiteral("文").repeated(94), true, &cells);
    std::printf("message of %d small cells rendered and packed in %.1f ms\n", cells, smallMs);
    bench::PrintRatio("picture_typing_no_paint", noPaintMs / bench::kFrameMs,
                      "longest time without painting while a logo text is typed into the static logo panel / 16 ms (one frame)");
    return largeCells == 41 && cells == 94 ? 0 : 1;
}
