// Sends on a slow line (a wireless module at 1200 baud): "操作完成" only once
// the bytes have crossed the wire, the time left shown meanwhile, and a port
// that goes away on the way is a fault, not done. Virtual devices in the same
// process that take the bytes at the line's rate, on the fake clock; then the
// window as the operator drives it; then captionsim on a pseudo-terminal.

#include "support/fakes.h"
#include "support/sim_line.h"
#include "support/sim_process.h"

#include "captions/caption_memory.h"
#include "captions/caption_send.h"
#include "captions/scroll_parameters.h"
#include "devices/other_functions.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "operation/link_choices.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "sim/device_engine.h"
#include "widgets/input_blocker.h"
#include "widgets/progress_window.h"
#include "widgets/status_overlay.h"

#include <QDateTime>
#include <QDir>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testing;

namespace {

// 900 characters: 1800 code bytes, 15 s at 1200 baud.
QString longCaption()
{
    return QStringLiteral("今日天气晴，气温二十度。").repeated(75);
}

// A line of one device at the baud list's entry, paced at its rate.
std::unique_ptr<SimLine> slowLine(int baudIndex)
{
    sim::DeviceConfig device;
    device.address = 1;
    device.baudCode = baudIndex;
    auto line = std::make_unique<SimLine>(QList<sim::DeviceConfig>{device});
    line->link.setBaudRate(devlink::BaudRateForIndex(baudIndex));
    line->ports.setup = [](sim::InProcessPort &port) { port.setPaced(true); };
    return line;
}

devlink::DestinationChoice broadcast()
{
    devlink::DestinationChoice choice;
    choice.option = devlink::DestinationOption::Broadcast;
    return choice;
}

captions::CaptionSendRequest captionRequest(int mode, const QString &text)
{
    captions::CaptionSendRequest r;
    r.mode = mode;
    r.text = text;
    r.autoCloseText = QStringLiteral("0");
    r.destination = broadcast();
    return r;
}

qint64 bytesWritten(const SimLine &line)
{
    qint64 n = 0;
    for (const QByteArray &w : line.ports.record().writes)
        n += w.size();
    return n;
}

// When the device heard the end of the last frame.
qint64 lastFrameHeardAt(const SimLine &line)
{
    const auto frames = line.ports.record().frames();
    return frames.isEmpty() ? -1 : frames.last().timeMs;
}

// The texts of the progress as they changed, the hide as an empty text.
QStringList progressTexts(const SimLine &line)
{
    QStringList out;
    for (const RecordingPrompts::ProgressStep &step : line.prompts.progress)
        out << step.text;
    return out;
}

// The system's clock, with a look after each pause: the drain shows a new
// time left and then pauses, so every text the progress held is seen.
class WatchedClock : public platform::SystemClock {
public:
    void pause(int ms) override
    {
        platform::SystemClock::pause(ms);
        if (onPause)
            onPause();
    }
    std::function<void()> onPause;
};

// Types as the operator does: the input method commits the Chinese text.
void typeChinese(QWidget *w, const QString &text)
{
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

} // namespace

class SlowLineTest : public QObject {
    Q_OBJECT
private slots:
    void doneOnlyOnceTheBytesHaveCrossed_data();
    void doneOnlyOnceTheBytesHaveCrossed();
    void longSendShowsTheTimeLeft();
    void timeLeftText_data();
    void timeLeftText();
    void fiveSecondSendCountsDown();
    void shortSendShowsNoProgress();
    void portVanishingWhileDrainingIsAFault();
    void windowShowsTheTimeLeftThenDone();
    void captionsimHasTheWholeFrameWhenDoneShows();
};

void SlowLineTest::doneOnlyOnceTheBytesHaveCrossed_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("frames");
    QTest::newRow("caption refresh, 1200") << "refresh" << 0 << "操作完成" << 1;
    QTest::newRow("caption refresh, 115200") << "refresh" << 7 << "操作完成" << 1;
    QTest::newRow("caption append, 2400") << "append" << 1 << "操作完成" << 1;
    QTest::newRow("boot caption, 1200") << "boot" << 0 << "操作完成" << 1;
    QTest::newRow("static caption, 1200") << "static" << 0 << "操作完成" << 1;
    QTest::newRow("scroll parameters, 1200") << "scroll parameters" << 0 << "设置完成！" << 1;
    QTest::newRow("baud change, 1200") << "baud" << 0 << "操作完成" << 1;
    QTest::newRow("captions off, 1200") << "captions off" << 0 << "操作完成" << 1;
}

void SlowLineTest::doneOnlyOnceTheBytesHaveCrossed()
{
    QFETCH(QString, operation);
    QFETCH(int, baudIndex);
    QFETCH(QString, done);
    QFETCH(int, frames);
    auto line = slowLine(baudIndex);
    captions::CaptionMemory memory;
    const qint64 start = line->clock.nowMs();
    if (operation == "refresh" || operation == "append" || operation == "boot") {
        captions::CaptionSendRequest r = captionRequest(captions::ScrollLarge, longCaption());
        r.button = operation == "append" ? 1 : 0;
        r.boot = operation == "boot";
        QVERIFY(captions::SendCaption(line->ctx, r, memory).sent);
    } else if (operation == "static") {
        QVERIFY(captions::SendCaption(line->ctx, captionRequest(captions::StaticLarge, "今日通知"), memory).sent);
    } else if (operation == "scroll parameters") {
        QVERIFY(captions::SendScrollParameters(line->ctx, captions::ScrollPanelValues{}, broadcast()));
    } else if (operation == "baud") {
        QVERIFY(operation::ChooseBaud(line->ctx, 3, false).sent);
    } else if (operation == "captions off") {
        // As the window does: "操作完成" for what went out.
        QCOMPARE(devices::SendCaptionsSwitch(line->ctx, broadcast(), false), devices::SwitchOutcome::Sent);
        line->prompts.FlashPrompt(operation::kDoneText, 1000);
    }
    QVERIFY(line->dialogs.messages.isEmpty());
    QCOMPARE(line->ports.record().frames().size(), frames);
    // The line really took its time: the device heard the end no sooner
    // than the wire allows for everything written.
    const qint64 heard = lastFrameHeardAt(*line);
    const qint64 wire = devlink::WireTimeMs(bytesWritten(*line), devlink::BaudRateForIndex(baudIndex));
    QVERIFY2(heard >= start + wire, qPrintable(QStringLiteral("heard %1, wire %2").arg(heard - start).arg(wire)));
    QCOMPARE(line->prompts.flashes.size(), 1);
    QCOMPARE(line->prompts.flashes[0].text, done);
    QVERIFY2(line->prompts.flashes[0].atMs >= heard,
             qPrintable(QStringLiteral("done at %1, heard at %2").arg(line->prompts.flashes[0].atMs - start)
                            .arg(heard - start)));
}

void SlowLineTest::longSendShowsTheTimeLeft()
{
    auto line = slowLine(0);
    captions::CaptionMemory memory;
    const qint64 start = line->clock.nowMs();
    QVERIFY(captions::SendCaption(line->ctx, captionRequest(captions::ScrollLarge, longCaption()), memory).sent);
    // Header 6, size block 3, codes 1800: 1809 bytes, 15075 ms at 1200 baud.
    QCOMPARE(bytesWritten(*line), 1809);
    QCOMPARE(devlink::WireTimeMs(1809, 1200), 15075);
    const qint64 heard = lastFrameHeardAt(*line);
    QVERIFY(heard - start >= 15075);
    QVERIFY2(heard - start <= 15075 + 150, qPrintable(QString::number(heard - start)));
    // "操作完成" once the last byte has crossed even a port 2 % slow: after
    // the device has it, within 2 % of the wire time.
    QCOMPARE(line->prompts.flashes.size(), 1);
    const qint64 done = line->prompts.flashes[0].atMs;
    QVERIFY2(done >= heard && done <= heard + 15075 * 2 / 100 + 30,
             qPrintable(QStringLiteral("done %1 ms after the device heard it").arg(done - heard)));
    QCOMPARE(line->prompts.shown, (QStringList{"show 正在发送 …", "flash 操作完成 2000"}));

    // The time left counts down a second at a time from 15 s, then goes
    // when the bytes have left, before "操作完成".
    const auto &steps = line->prompts.progress;
    QCOMPARE(steps.size(), 16);
    for (int i = 0; i < 15; ++i) {
        QCOMPARE(steps[i].text, QStringLiteral("正在发送……剩余约 %1 秒").arg(15 - i));
        // Shown while about that many seconds were left.
        const qint64 left = done - steps[i].atMs;
        QVERIFY2(left >= (14 - i) * 1000 + 500 && left < (15 - i) * 1000 + 500,
                 qPrintable(QStringLiteral("%1: %2 ms left").arg(steps[i].text).arg(left)));
    }
    QVERIFY(steps[0].atMs - start < 200);   // as soon as the writes are done
    QCOMPARE(steps[15].text, QString());
    QCOMPARE(steps[15].atMs, done);
    QVERIFY(!line->prompts.progressVisible);
    QCOMPARE(memory.text(captions::ScrollLarge), longCaption());
}

void SlowLineTest::timeLeftText_data()
{
    QTest::addColumn<qint64>("msLeft");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing left") << qint64(0) << QStringLiteral("正在发送……剩余约 1 秒");
    QTest::newRow("a moment") << qint64(1) << QStringLiteral("正在发送……剩余约 1 秒");
    QTest::newRow("just under 1.5 s") << qint64(1499) << QStringLiteral("正在发送……剩余约 1 秒");
    QTest::newRow("1.5 s") << qint64(1500) << QStringLiteral("正在发送……剩余约 2 秒");
    // 609 bytes at 1200 baud on a port 2 % slow.
    QTest::newRow("5176 ms") << qint64(5176) << QStringLiteral("正在发送……剩余约 5 秒");
    QTest::newRow("5.5 s") << qint64(5500) << QStringLiteral("正在发送……剩余约 6 秒");
    QTest::newRow("15075 ms") << qint64(15075) << QStringLiteral("正在发送……剩余约 15 秒");
}

void SlowLineTest::timeLeftText()
{
    QFETCH(qint64, msLeft);
    QFETCH(QString, text);
    QCOMPARE(operation::SendTimeLeftText(msLeft), text);
}

void SlowLineTest::fiveSecondSendCountsDown()
{
    // The caption captionsim takes below: 609 bytes, 5075 ms at 1200 baud.
    auto line = slowLine(0);
    captions::CaptionMemory memory;
    QVERIFY(captions::SendCaption(line->ctx, captionRequest(captions::ScrollLarge, longCaption().left(300)), memory)
                .sent);
    QCOMPARE(bytesWritten(*line), 609);
    QCOMPARE(progressTexts(*line), (QStringList{"正在发送……剩余约 5 秒", "正在发送……剩余约 4 秒",
                                                "正在发送……剩余约 3 秒", "正在发送……剩余约 2 秒",
                                                "正在发送……剩余约 1 秒", QString()}));
    QCOMPARE(line->prompts.flashes.size(), 1);
    QVERIFY(line->prompts.flashes[0].atMs >= lastFrameHeardAt(*line));
}

void SlowLineTest::shortSendShowsNoProgress()
{
    // The same caption at 115200 takes 157 ms; 100 characters at 1200 take
    // 1.7 s, a few take a fraction of a second.
    struct Case {
        int baudIndex;
        QString text;
        int steps;
    };
    const Case cases[] = {{7, longCaption(), 0}, {0, longCaption().left(100), 3}, {0, QStringLiteral("通知"), 0}};
    for (const Case &c : cases) {
        auto line = slowLine(c.baudIndex);
        captions::CaptionMemory memory;
        QVERIFY(captions::SendCaption(line->ctx, captionRequest(captions::ScrollLarge, c.text), memory).sent);
        QCOMPARE(line->prompts.progress.size(), c.steps);
        if (c.steps > 0) {
            QCOMPARE(line->prompts.progress[0].text, QStringLiteral("正在发送……剩余约 2 秒"));
            QCOMPARE(line->prompts.progress[1].text, QStringLiteral("正在发送……剩余约 1 秒"));
            QCOMPARE(line->prompts.progress[2].text, QString());
        }
        QCOMPARE(line->prompts.flashes.size(), 1);
        QVERIFY(line->prompts.flashes[0].atMs >= lastFrameHeardAt(*line));
    }
}

void SlowLineTest::portVanishingWhileDrainingIsAFault()
{
    auto line = slowLine(0);
    captions::CaptionMemory memory;
    const qint64 start = line->clock.nowMs();
    // The wireless module is unplugged 5 s into the 15 s send.
    bool pulled = false;
    line->clock.onPause = [&] {
        if (!pulled && line->clock.nowMs() - start >= 5000 && line->ports.last) {
            pulled = true;
            line->ports.last->vanish();
        }
    };
    const auto result = captions::SendCaption(line->ctx, captionRequest(captions::ScrollLarge, longCaption()), memory);
    QVERIFY(pulled);
    QVERIFY(!result.sent);
    QCOMPARE(line->dialogs.messages.size(), 1);
    QCOMPARE(line->dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line->dialogs.messages[0].text,
             QStringLiteral("串口COM1（sim:COM1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。"));
    QVERIFY(line->prompts.flashes.isEmpty());
    QVERIFY(!line->prompts.shown.contains("flash 操作完成 2000"));
    QVERIFY(!line->prompts.visible);
    // The time left went with the port, before the message.
    QVERIFY(!line->prompts.progress.isEmpty());
    QCOMPARE(line->prompts.progress.last().text, QString());
    QVERIFY(line->prompts.progress.last().atMs - start < 5200);
    QVERIFY(!line->prompts.progressVisible);
    // The devices never had the whole caption, and it is not remembered as sent.
    QVERIFY(line->ports.record().frames().isEmpty());
    QVERIFY(!line->link.isOpen());
    QCOMPARE(memory.text(captions::ScrollLarge), QString());
    // Plugged in again, the next send goes out whole.
    line->clock.onPause = {};
    QVERIFY(captions::SendCaption(line->ctx, captionRequest(captions::ScrollLarge, longCaption()), memory).sent);
    QCOMPARE(line->ports.record().frames().size(), 1);
    QCOMPARE(line->prompts.flashes.size(), 1);
}

void SlowLineTest::windowShowsTheTimeLeftThenDone()
{
    auto line = slowLine(0);
    QVERIFY(line->settings.ensureFolder());
    QVERIFY(line->settings.writeFile("BTL.TXT", "0"));
    shell::MainWindow window(line->link, line->clock, line->dialogs, line->settings, line->dir.path());
    window.startUp();
    QCoreApplication::processEvents();
    QCOMPARE(line->link.baudRate(), 1200);
    auto *editor = window.findChild<QPlainTextEdit *>("RichTextBox1_0");
    typeChinese(editor, longCaption());
    QCOMPARE(editor->toPlainText(), longCaption());

    qint64 doneAt = -1;
    window.overlay().setBeep([&] {
        if (window.overlay().text().contains(operation::kDoneText))
            doneAt = line->clock.nowMs();
    });
    widgets::ProgressWindow &progress = window.progressWindow();
    QStringList seen;
    bool pictured = false;
    qint64 start = -1;
    line->clock.onPause = [&] {
        if (start < 0 && !line->ports.record().writes.isEmpty())
            start = line->clock.nowMs();
        if (!progress.isVisible())
            return;
        if (seen.isEmpty() || seen.last() != progress.text())
            seen << progress.text();
        if (!pictured) {
            pictured = true;
            QCOMPARE(progress.windowTitle(), QStringLiteral("发送信息"));
            QVERIFY(!progress.stopButton()->isVisible());
            QVERIFY(window.inputBlocker().busy());
            QVERIFY(progress.grab().save(QDir::temp().filePath("captionpub-send-progress.png")));
        }
    };
    QTest::mouseClick(window.findChild<QPushButton *>("Command25_0"), Qt::LeftButton);
    line->clock.onPause = {};

    QVERIFY(line->dialogs.messages.isEmpty());
    QStringList expected;
    for (int s = 15; s >= 1; --s)
        expected << QStringLiteral("正在发送……剩余约 %1 秒").arg(s);
    QCOMPARE(seen, expected);
    QVERIFY(pictured);
    QVERIFY(!progress.isVisible());
    QCOMPARE(line->ports.record().frames().size(), 1);
    const qint64 heard = lastFrameHeardAt(*line);
    QVERIFY(heard - start >= 15075);
    QVERIFY2(doneAt >= heard && doneAt <= heard + 15075 * 2 / 100 + 30,
             qPrintable(QStringLiteral("done %1 ms after the device heard it").arg(doneAt - heard)));
}

void SlowLineTest::captionsimHasTheWholeFrameWhenDoneShows()
{
    // The device reads the pseudo-terminal no faster than 1200 baud carries.
    SimProcess sim({"-a", "1", "--baud-code", "0", "--wire-speed"});
    QVERIFY(sim.ok());
    QTemporaryDir dir;
    devlink::SystemPortFactory factory;
    WatchedClock clock;
    ScriptedDialogs dialogs;
    settings::SettingsStore settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")));
    QVERIFY(settings.ensureFolder());
    QVERIFY(settings.writeFile("BTL.TXT", "0"));
    const QString pty = sim.pty();
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    shell::MainWindow window(link, clock, dialogs, settings, dir.path());
    window.startUp();
    QCoreApplication::processEvents();
    QCOMPARE(link.baudRate(), 1200);
    // 300 characters: 609 bytes, about 5 s on the wire.
    const QString caption = longCaption().left(300);
    typeChinese(window.findChild<QPlainTextEdit *>("RichTextBox1_0"), caption);

    QDateTime doneAt;
    window.overlay().setBeep([&] {
        if (!doneAt.isValid() && window.overlay().text().contains(operation::kDoneText))
            doneAt = QDateTime::currentDateTime();
    });
    QStringList seen;
    clock.onPause = [&] {
        if (window.progressWindow().isVisible() && (seen.isEmpty() || seen.last() != window.progressWindow().text()))
            seen << window.progressWindow().text();
    };
    const QDateTime pressed = QDateTime::currentDateTime();
    QTest::mouseClick(window.findChild<QPushButton *>("Command25_0"), Qt::LeftButton);
    clock.onPause = {};
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(doneAt.isValid());
    // The time left counts down in the texts the fake clock's line shows for
    // this caption (fiveSecondSendCountsDown); which of them a loaded machine
    // passes by is its clock's business.
    QVERIFY(!seen.isEmpty());
    QStringList countdown;
    for (int s = 5; s >= 1; --s)
        countdown << operation::SendTimeLeftText(s * 1000);
    qsizetype next = 0;
    for (const QString &text : seen) {
        const qsizetype at = countdown.indexOf(text, next);
        QVERIFY2(at >= 0, qPrintable(seen.join(", ")));
        next = at + 1;
    }

    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].value("cmd").toString(), QStringLiteral("0x22"));
    QCOMPARE(frames[0].value("fields").toObject().value("length").toInt(), 600);
    // captionsim's clock time of the frame: when it had read the last byte.
    const QTime heard = QTime::fromString(frames[0].value("time").toString(), QStringLiteral("HH:mm:ss.zzz"));
    QVERIFY(heard.isValid());
    const QDateTime heardAt(pressed.date(), heard);
    QVERIFY2(heardAt <= doneAt, qPrintable(QStringLiteral("frame heard %1 ms after 操作完成")
                                               .arg(doneAt.msecsTo(heardAt))));
    // And the send did take the wire's time.
    QVERIFY2(pressed.msecsTo(heardAt) >= devlink::WireTimeMs(609, 1200),
             qPrintable(QString::number(pressed.msecsTo(heardAt))));
    qInfo("pressed to frame heard %lld ms, to 操作完成 %lld ms (wire %lld ms)", pressed.msecsTo(heardAt),
          pressed.msecsTo(doneAt), devlink::WireTimeMs(609, 1200));
}

QTEST_MAIN(SlowLineTest)
#include "test_slow_line.moc"
