// "下载字库" from the window with three devices on the line: the two
// buttons told apart by their accessible names and pressed from the
// keyboard, the progress window through the erase wait and the blocks (with
// the acknowledgements counted and a long file's cut), and the operator
// stopping either step.

#include "devices/font_library.h"
#include "shell/main_window.h"
#include "support/sim_line.h"
#include "widgets/progress_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace testing;

namespace {

// Addresses 1 to 3, each erase 10 ms longer than the one before. With 20000 the devices finish
// after 20000, 20010 and 20020 ms, so their answers do not fall together.
QList<sim::DeviceConfig> ThreeDevices(int eraseMs)
{
    QList<sim::DeviceConfig> out;
    for (int n = 0; n < 3; ++n) {
        sim::DeviceConfig d;
        d.address = quint8(n + 1);
        d.eraseMs = eraseMs + 10 * n;
        out << d;
    }
    return out;
}

// Starts the window on the simulated line and records what the progress window shows. The link,
// clock and dialogs belong to the base, so they exist before the window that is given references
// to them and outlive it.
struct FontWindowRig : SimLine {
    explicit FontWindowRig(int eraseMs = 20000) : SimLine(ThreeDevices(eraseMs))
    {
        window.startUp();
        // Lets the work queued by start-up run before the pause hook is set, so that its pauses
        // are not recorded.
        QCoreApplication::processEvents();
        // What the progress window shows while the operation runs.
        clock.onPause = [this] {
            widgets::ProgressWindow &p = window.progressWindow();
            // Pauses while the progress window is hidden are no part of the operation.
            if (!p.isVisible())
                return;
            // The hook runs at each pause, often with the same text. Keeping only changes makes
            // the size of the list the number of different steps shown.
            if (shown.isEmpty() || shown.last() != p.text())
                shown << p.text();
            titles.insert(p.windowTitle());
            buttons.insert(p.stopButton()->text());
            // Called after the recording, so a text at which a test clicks stop is already in the
            // list.
            if (onProgress)
                onProgress(p);
        };
    }

    QString writeFont(qsizetype size)
    {
        QByteArray bytes(size, '\0');
        // The pattern repeats after 247 bytes, which does not divide the block length: 208896
        // bytes in 51 blocks is 4096 each, so the second block starts with 4096 % 247 = 144 and
        // not with 0. Neighbouring blocks therefore differ.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i % 247);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("HZK16.bin"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Reached through the focus order and pressed from the keyboard.
    void press(const QString &name)
    {
        auto *button = window.findChild<QPushButton *>(name);
        // Stops here before a missing button is used, but leaves only this function; the calling
        // test goes on.
        QVERIFY(button);
        button->setFocus();
        // The whole operation runs inside this key click. Tests can therefore check its outcome
        // right after press(), but have to act during it through onProgress.
        QTest::keyClick(button, Qt::Key_Space);
    }

    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};
    QStringList shown;
    QSet<QString> titles;
    QSet<QString> buttons;
    std::function<void(widgets::ProgressWindow &)> onProgress;
};

} // namespace

class FontLibraryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsHaveTheirStepsAsNames();
    void eraseShowsItsWaitAndTheNextStep();
    void blocksOfALongFileWithThreeDevices();
    void operatorStopsTheBlocks();
    void operatorStopsTheErase();
};

void FontLibraryWindowTest::buttonsHaveTheirStepsAsNames()
{
    FontWindowRig rig;
    auto *erase = rig.window.findChild<QPushButton *>(QStringLiteral("Command20"));
    auto *blocks = rig.window.findChild<QPushButton *>(QStringLiteral("Command18"));
    QVERIFY(erase && blocks);
    // The same caption on both; the names tell the steps apart.
    QCOMPARE(erase->text(), QStringLiteral("下载字库"));
    QCOMPARE(blocks->text(), QStringLiteral("下载字库"));
    QCOMPARE(erase->accessibleName(), QStringLiteral("下载字库第一步：擦除设备中的字库"));
    QCOMPARE(blocks->accessibleName(), QStringLiteral("下载字库第二步：下载字库文件"));
}

void FontLibraryWindowTest::eraseShowsItsWaitAndTheNextStep()
{
    FontWindowRig rig;
    const QString path = rig.writeFont(devices::kFontLibraryBytes);
    rig.dialogs.files = {path};
    rig.press(QStringLiteral("Command20"));
    // One packet goes out for all three devices; the answers are counted, not asked for one by
    // one.
    QCOMPARE(rig.writes(), QStringList{"115200 5A 5B FF 90 00"});
    QCOMPARE(rig.titles, QSet<QString>{QStringLiteral("下载字库")});
    QCOMPARE(rig.buttons, QSet<QString>{QStringLiteral("停止等待")});
    QCOMPARE(rig.shown.first(), QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待0秒，收到0个应答"));
    // The last answer is due after 20.02 s, still within second 20, and the wait ends there
    // instead of running to its limit of 58 s.
    QCOMPARE(rig.shown.last(), QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待20秒，收到3个应答"));
    QVERIFY(!rig.window.progressWindow().isVisible());
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("ok"));
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("字库擦除完成，收到3个应答。\n"
                            "请现在进行第二步：点第二个“下载字库”，选择同一个字库文件，把字库下载到设备。"));
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Information);
    QCOMPARE(rig.window.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1_0"))->toPlainText(), path);
}

void FontLibraryWindowTest::blocksOfALongFileWithThreeDevices()
{
    FontWindowRig rig;
    // 51 blocks of 4096 bytes are 208896, so 267616 - 208896 = 58720 bytes stay behind, the
    // figures expected in the text below.
    rig.dialogs.files = {rig.writeFont(267616)};
    QImage picture;
    bool fits = false;
    rig.onProgress = [&](widgets::ProgressWindow &p) {
        // Two line breaks mean three lines. The text for block 1 has just one, as no earlier block
        // has been answered yet, so the picture is taken later, and once only.
        if (picture.isNull() && p.text().count(QLatin1Char('\n')) == 2) {
            // Three lines (the long one wrapped), all inside the window and
            // above the button.
            auto *label = p.findChild<QLabel *>(QStringLiteral("progressText"));
            fits = p.rect().contains(label->geometry()) && p.rect().contains(p.stopButton()->geometry())
                && label->geometry().bottom() < p.stopButton()->geometry().top()
                && label->height() >= 3 * label->fontMetrics().lineSpacing()
                && label->height() >= label->heightForWidth(label->width());
            picture = p.grab().toImage();
        }
    };
    rig.press(QStringLiteral("Command18"));
    QCOMPARE(rig.buttons, QSet<QString>{QStringLiteral("停止下载")});
    const QString cut = QStringLiteral("文件共267616字节，只发送前51块（208896字节），其余58720字节不发送");
    // One text per block; the answers named in it are those of the block before, as index 7 shows.
    QCOMPARE(rig.shown.size(), 51);
    QCOMPARE(rig.shown[0], QStringLiteral("正在下载字库：第1块，共51块…\n") + cut);
    QCOMPARE(rig.shown[7], QStringLiteral("正在下载字库：第8块，共51块…\n第7块收到3个应答\n") + cut);
    const QString dir = qEnvironmentVariable("CAPTIONPUB_PICTURES");
    // The picture is kept only when the environment names a folder for it.
    if (!dir.isEmpty())
        picture.save(dir + QStringLiteral("/font_progress.png"));
    // Starts as false, so this also fails if no text of three lines was ever shown.
    QVERIFY(fits);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("下载完成")});
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rig.device(i).state().fontBlocksStored, 51);
}

void FontLibraryWindowTest::operatorStopsTheBlocks()
{
    FontWindowRig rig;
    rig.dialogs.files = {rig.writeFont(devices::kFontLibraryBytes)};
    rig.onProgress = [](widgets::ProgressWindow &p) {
        // The hook goes on running at the pauses after the click, so the enabled state guards
        // against pressing stop again.
        if (p.text().startsWith(QStringLiteral("正在下载字库：第5块")) && p.stopButton()->isEnabled())
            QTest::mouseClick(p.stopButton(), Qt::LeftButton);
    };
    rig.press(QStringLiteral("Command18"));
    // Stopping during block 5 does not cut that block off: it is finished and counted in the
    // message.
    QCOMPARE(rig.device(0).state().fontBlocksStored, 5);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("下载字库"));
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("已停止下载（已下载5块，共51块）。设备中的字库现在不完整，必须重新下载字库：先擦除，再下载。"));
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Warning);
    QVERIFY(!rig.window.progressWindow().isVisible());
    QVERIFY(!rig.link.isOpen());
}

void FontLibraryWindowTest::operatorStopsTheErase()
{
    // An erase of 40 s keeps the devices silent at second 5, so the stop comes in the middle of
    // the wait with no answer counted.
    FontWindowRig rig(40000);
    rig.dialogs.files = {rig.writeFont(devices::kFontLibraryBytes)};
    rig.onProgress = [](widgets::ProgressWindow &p) {
        if (p.text().contains(QStringLiteral("已等待5秒")) && p.stopButton()->isEnabled())
            QTest::mouseClick(p.stopButton(), Qt::LeftButton);
    };
    rig.press(QStringLiteral("Command20"));
    // No later second was shown, so the wait ended at the click.
    QCOMPARE(rig.shown.last(), QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待5秒，收到0个应答"));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("下载字库"));
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("已停止等待擦除应答。设备可能仍在擦除字库，字库现在不完整，请重新擦除，等擦除完成后再下载字库。"));
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Warning);
    QVERIFY(!rig.link.isOpen());
}

// The window needs a QApplication, which this main function creates.
QTEST_MAIN(FontLibraryWindowTest)
#include "test_font_library_window.moc"
