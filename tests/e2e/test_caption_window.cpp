// The main window's caption panel driven as the operator drives it (typing,
// choosing options, pressing the send buttons) against the virtual device on a
// pseudo-terminal: what the devices on the line decoded and show afterwards,
// and what the operator was told.

#include "platform/text_files.h"
#include "support/fakes.h"
#include "support/sim_process.h"

#include "captions/widgets/caption_panel.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "shell/main_window.h"
#include "operation/prompts.h"
#include "settings/settings_store.h"
#include "widgets/status_overlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>

using testing::SimFinalState;
using testing::SimLinesOfType;
using testing::SimProcess;

namespace {

// The program as it runs: real link, system ports, real clock, a settings
// folder of its own; every COM entry stands for the device's pseudo-terminal.
struct WindowRig {
    // The port path is stored before the link exists, because the link's port lookup reads it
    // later through the captured pointer to this rig.
    explicit WindowRig(const QString &systemPort) : systemPort(systemPort) {}

    // Members are built in this order and destroyed in reverse. The settings path needs dir, the
    // link needs factory and clock, and the window takes most of what stands above it, so moving a
    // member above something it uses would hand it an object that is not yet constructed.
    QString systemPort;
    QTemporaryDir dir;
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    testing::ScriptedDialogs dialogs;
    // The store's folder lies below the temporary directory that the window is also given, so
    // nothing saved in one test reaches the next.
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    // The number passed in is ignored: whichever COM entry is chosen, the lookup answers with the
    // one pseudo-terminal path.
    devlink::DeviceLink link{factory, clock, [this](int) { return systemPort; }};
    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};

    // Searches the window's whole widget tree by object name and type. A wrong name and a wrong
    // type both give null with a warning. The tests use the result at once, so the warning tells
    // which name was not found.
    template <typename T> T *find(const char *name)
    {
        T *w = window.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    QPlainTextEdit *editor() { return find<QPlainTextEdit>("RichTextBox1_0"); }
    QPushButton *refreshButton() { return find<QPushButton>("Command25_0"); }
    QPushButton *appendButton() { return find<QPushButton>("Command25_1"); }
};

// Types into a widget as the operator does: plain keys for ASCII and line
// breaks, the input method's committed text for Chinese.
void type(QWidget *w, const QString &text)
{
    // Collects neighbouring characters that no plain key produces, so that they arrive as one
    // commit, the way an input method delivers a phrase.
    QString composed;
    auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent e;
        e.setCommitString(composed);
        QApplication::sendEvent(w, &e);
        composed.clear();
    };
    // For "CCTV-1 晚间新闻" this makes seven key clicks, the blank being the seventh, and then one
    // commit of four characters.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            commit();
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            // What has been collected must go out before the key, or the order would turn round:
            // "晚1" would arrive as "1晚".
            commit();
            QTest::keyClick(w, char(c.unicode()));
        } else {
            composed += c;
        }
    }
    // Text that ends in Chinese has no later key to flush it.
    commit();
}

// Selects everything in a text box and types over it.
void retype(QWidget *w, const QString &text)
{
    // The first key or commit that type sends replaces the selection. An empty text sends nothing,
    // so it would leave the old content selected instead of clearing the box.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    type(w, text);
}

// Picks a list item with the keyboard, from the top.
void chooseItem(QComboBox *list, int index)
{
    // Home makes the result independent of the current choice. The index counts from 0: 2 means
    // two presses of Down and ends on the third item.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

// A missing "fields" object comes back empty, and values read from it are then 0 or an empty
// string, not an error.
QJsonObject fieldsOf(const QJsonObject &frame)
{
    return frame.value("fields").toObject();
}

// Keeps the order on the line. Tests that index into the frames compare this whole list first: a
// wrong count ends the test there, so frames[0] and frames[1] are known to exist.
QStringList commandsOf(const QList<QJsonObject> &frames)
{
    QStringList out;
    for (const QJsonObject &f : frames)
        out << f.value("cmd").toString();
    return out;
}

// The system's temporary folder is used when the variable is not set, so the pictures also have a
// place when the test is started by hand.
QString pictureFolder()
{
    return qEnvironmentVariable("CAPTIONPUB_BUILD_DIR", QDir::tempPath());
}

// The room the style gives a control's text, and what the text needs.
struct TextRoom {
    QString text;
    // Pixels taken by the widest line of the text.
    int needed = 0;
    // Pixels left for the text once the style or the label's margins have taken their share.
    int width = 0;
};
std::optional<TextRoom> textRoom(QWidget *w)
{
    // The style is asked for the contents rectangle because a check mark, a radio circle or a
    // button frame takes space that differs between styles. The widget's own width would overstate
    // the room.
    QStyle *style = w->style();
    QRect contents;
    QString text;
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        // Copies the widget's rectangle, state and font metrics into the option; the style works
        // out the contents from these and not from the widget alone.
        o.initFrom(box);
        o.text = text = box->text();
        contents = style->subElementRect(QStyle::SE_CheckBoxContents, &o, box);
    } else if (auto *option = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(option);
        o.text = text = option->text();
        contents = style->subElementRect(QStyle::SE_RadioButtonContents, &o, option);
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(button);
        o.text = text = button->text();
        contents = style->subElementRect(QStyle::SE_PushButtonContents, &o, button);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        // A wrapping label breaks its text to fit, so the width of the unbroken text says nothing
        // about whether it is cut.
        if (label->wordWrap())
            return std::nullopt;
        text = label->text();
        contents = label->contentsRect();
    } else {
        // Other kinds of widget are not measured for text; layoutFaults still checks their
        // position and overlap.
        return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    int needed = 0;
    // Lines stand below one another, so the widest decides and not the sum: lines of 40 and 65 px
    // need 65.
    for (const QString &line : text.split(QLatin1Char('\n')))
        needed = qMax(needed, w->fontMetrics().horizontalAdvance(line));
    return TextRoom{text, needed, contents.width()};
}

// Visible child widgets that stick out of their parent, or that cover one
// another, as "name: reason" lines.
QStringList layoutFaults(QWidget *parent)
{
    // Looks at direct children only, so a container with controls of its own needs a separate
    // call. Faults are collected instead of stopping at the first, so one run shows the whole
    // list.
    QStringList faults;
    QList<QWidget *> shown;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // isVisibleTo asks whether the child would show if the parent did. Controls hidden in the
        // current send mode are left out and may share a place with shown ones.
        if (!w || w->isWindow() || !w->isVisibleTo(parent))
            continue;
        shown << w;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                        : w->objectName();
        // Both rectangles are in the parent's coordinates, with the parent's own starting at 0,0,
        // so they compare directly.
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1: %2,%3 %4x%5 leaves its parent %6x%7")
                          .arg(name).arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                          .arg(parent->width()).arg(parent->height());
        // Text that fills its room exactly passes: 80 px needed and 80 available is no fault.
        if (const auto room = textRoom(w); room && room->needed > room->width)
            faults << QStringLiteral("%1: text \"%2\" needs %3 px, has %4")
                          .arg(name, room->text).arg(room->needed).arg(room->width);
    }
    // Starting j after i compares each pair once and no widget with itself. Neighbours that merely
    // touch do not intersect: pixels 0 to 9 beside 10 to 19 pass.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << QStringLiteral("%1 and %2 overlap").arg(shown[i]->objectName(), shown[j]->objectName());
    return faults;
}

} // namespace

// Every test starts its own device process and its own rig, so the tests share no window, settings
// or device state. The rig is declared after the process and is therefore destroyed before it,
// also when a failed check returns early.
class CaptionWindowTest : public QObject {
    Q_OBJECT
private slots:
    void refreshShowsTheScrollingCaption();
    void appendAddsToTheScrollingCaption();
    void staticCaptionCarriesItsOptionsThenTimedClose();
    void queueReachesOnlyTheTickedDevices();
    void closedPortListSendsNothing();
    void emptyQueueIsReportedOnceAndSendsNothing();
    void windowPictures();
};

// Follows one send in the default mode from the keyboard to the device's display, and uses a timer
// to act in the middle of it.
void CaptionWindowTest::refreshShowsTheScrollingCaption()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    // Mode 0 and the greeting text are what a start with an empty settings folder shows.
    QCOMPARE(rig.window.sendMode(), 0);
    QCOMPARE(rig.editor()->toPlainText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。"));

    retype(rig.editor(), QStringLiteral("CCTV-1 晚间新闻"));
    QCOMPARE(rig.editor()->toPlainText(), QStringLiteral("CCTV-1 晚间新闻"));
    QCOMPARE(rig.refreshButton()->text(), QStringLiteral("刷新发送"));
    // While the caption goes out the window takes no input: a click on
    // "追加发送" and a key in the editor during the completion prompt are lost.
    bool triedDuringSend = false;
    // The click on the refresh button does not return until the send is over, so the test cannot
    // act in between by itself. The timer fires from the event processing that goes on inside the
    // click.
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, &rig.window, [&] {
        const auto &overlay = rig.window.overlay();
        // Waits for the completion prompt to be on screen, and does nothing more after the one
        // attempt.
        if (triedDuringSend || !overlay.isVisible() || !overlay.text().contains(operation::kDoneText))
            return;
        // Set before the events go out: if one of them did start another send, the probe firing
        // inside it would not try again.
        triedDuringSend = true;
        QTest::mouseClick(rig.appendButton(), Qt::LeftButton);
        QTest::keyClick(rig.editor(), Qt::Key_X);
    });
    probe.start();
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);
    probe.stop();

    // Without this check the test would also pass if the prompt had never appeared and no input
    // had been tried.
    QVERIFY(triedDuringSend);
    QCOMPARE(rig.editor()->toPlainText(), QStringLiteral("CCTV-1 晚间新闻"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.window.overlay().isVisible());
    // The port is held for the send only and is closed again by the time the click returns.
    QVERIFY(!rig.link.isOpen());
    QCOMPARE(rig.find<QLineEdit>("Text18")->text(), QStringLiteral("0"));
    const auto lines = sim.finish();
    // The frames also settle the append click: had it got through, a second 0x22 would be in this
    // list.
    const auto frames = SimLinesOfType(lines, "frame");
    // Auto-close 0: no timed close follows.
    QCOMPARE(commandsOf(frames), QStringList{"0x22"});
    // The last byte tells the two scrolling sends apart: 00 here for a refresh, 01 for the append
    // in the next test.
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF220000"));
    QCOMPARE(frames[0].value("to").toArray(), QJsonArray{1});
    const QJsonObject f = fieldsOf(frames[0]);
    QCOMPARE(f.value("kind").toString(), QStringLiteral("refresh"));
    QCOMPARE(f.value("size").toInt(), 0);
    // Counted in bytes: eleven characters after widening, two bytes each, make 22.
    QCOMPARE(f.value("length").toInt(), 22);
    // ASCII goes out in its full-width form, the blank as an ideographic space.
    QCOMPARE(f.value("text").toString(), QStringLiteral("ＣＣＴＶ－１　晚间新闻"));
    const QJsonObject caption = SimFinalState(lines).value("caption").toObject();
    QCOMPARE(caption.value("text").toString(), QStringLiteral("ＣＣＴＶ－１　晚间新闻"));
    QCOMPARE(caption.value("size").toInt(), 0);
    QCOMPARE(caption.value("shown").toBool(), true);
}

// Sends one caption as a refresh and a second as an append, both in mode 1, and expects the device
// to end with the two joined.
void CaptionWindowTest::appendAddsToTheScrollingCaption()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    rig.window.chooseSendMode(1);
    QCOMPARE(rig.find<QGroupBox>("Frame4")->title(), QStringLiteral("当前发送模式 → 滚动—小号字"));
    QVERIFY(rig.appendButton()->isVisible());
    QCOMPARE(rig.appendButton()->text(), QStringLiteral("追加发送"));

    retype(rig.editor(), QStringLiteral("第一条：台风预警"));
    // The refresh comes first so that the append has a known caption to add to.
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);
    retype(rig.editor(), QStringLiteral("第二条：道路封闭"));
    // "并保存为开机信息" renames the refresh button only; an append stays an append.
    QTest::mouseClick(rig.find<QCheckBox>("Check5"), Qt::LeftButton);
    QCOMPARE(rig.refreshButton()->text(), QStringLiteral("保存为开机"));
    QTest::mouseClick(rig.appendButton(), Qt::LeftButton);

    QVERIFY(rig.dialogs.messages.isEmpty());
    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(commandsOf(frames), (QStringList{"0x22", "0x22"}));
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF220000"));
    QCOMPARE(frames[1].value("header").toString(), QStringLiteral("5A5BFF220001"));
    QCOMPARE(fieldsOf(frames[0]).value("kind").toString(), QStringLiteral("refresh"));
    QCOMPARE(fieldsOf(frames[0]).value("text").toString(), QStringLiteral("第一条：台风预警"));
    QCOMPARE(fieldsOf(frames[1]).value("kind").toString(), QStringLiteral("append"));
    QCOMPARE(fieldsOf(frames[1]).value("text").toString(), QStringLiteral("第二条：道路封闭"));
    QCOMPARE(fieldsOf(frames[1]).value("size").toInt(), 1);
    const QJsonObject caption = SimFinalState(lines).value("caption").toObject();
    // The device puts nothing between the two texts.
    QCOMPARE(caption.value("text").toString(), QStringLiteral("第一条：台风预警第二条：道路封闭"));
    QCOMPARE(caption.value("size").toInt(), 1);
    // The box was ticked before the append, yet the boot text stays empty: the power-on choice
    // does not travel with an append.
    QCOMPARE(SimFinalState(lines).value("boot").toObject().value("text").toString(), QString());
}

void CaptionWindowTest::staticCaptionCarriesItsOptionsThenTimedClose()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    rig.window.chooseSendMode(2);
    // Choosing mode 2 changes the text in the editor, so a caption has to be typed after the mode
    // is chosen, as done further down.
    QCOMPARE(rig.editor()->toPlainText(), QStringLiteral("静止内置大号字库"));
    QVERIFY(rig.find<QFrame>("Frame7")->isVisible());
    QVERIFY(!rig.appendButton()->isVisible());

    auto *spacing = rig.find<QComboBox>("Combo5");
    auto *offset = rig.find<QComboBox>("Combo25");
    auto *vertical = rig.find<QLineEdit>("Text21");
    auto *brightness = rig.find<QComboBox>("Combo26");
    auto *background = rig.find<QComboBox>("Combo21");
    auto *seconds = rig.find<QLineEdit>("Text18");
    // The spacing and offset lists begin at 0, so item 8 reads "8" and item 10 reads "10". The
    // brightness and background entries are numbered from 1, so items 2 and 4 carry the numbers 3
    // and 5.
    chooseItem(spacing, 8);
    chooseItem(offset, 10);
    retype(vertical, QStringLiteral("320"));
    chooseItem(brightness, 2);
    chooseItem(background, 4);
    retype(seconds, QStringLiteral("5"));
    // Reads the choices back before sending, so a key press that missed its list is reported here
    // and not as a wrong frame.
    QCOMPARE(spacing->currentText(), QStringLiteral("8"));
    QCOMPARE(offset->currentText(), QStringLiteral("10"));
    QCOMPARE(brightness->currentText(), QStringLiteral("⒊字符较暗"));
    QCOMPARE(background->currentText(), QStringLiteral("⒌黑背景覆盖"));
    QCOMPARE(vertical->text(), QStringLiteral("320"));
    QCOMPARE(seconds->text(), QStringLiteral("5"));

    // One line of 18 characters: the large font takes 16 a line.
    retype(rig.editor(), QStringLiteral("本台消息\n今日天气晴转多云最高气温二十八度有风"));
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);

    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.link.isOpen());
    // The seconds box counts down on a light red background.
    QVERIFY(rig.window.captionPanel().countdownRunning());
    // The full time is still shown right after the send, because no second has run out yet.
    QCOMPARE(seconds->text(), QStringLiteral("5"));
    QCOMPARE(seconds->palette().color(QPalette::Base), QColor(255, 128, 128));

    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    QCOMPARE(commandsOf(frames), (QStringList{"0x23", "0x24"}));
    // Font 0, spacing 8, offset 10, line 320 (01 40), colour 2 x 32 + 4, 46 bytes,
    // not for power-on, closes after 5 s.
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF230000080A014044002E000005"));
    // The operator's own break after the first four characters stays. The second line is cut after
    // 16 characters and the other two get a line of their own; the added break is part of the text
    // that is sent.
    const QString laidOut = QStringLiteral("本台消息\n今日天气晴转多云最高气温二十八度\n有风");
    const QJsonObject f = fieldsOf(frames[0]);
    QCOMPARE(f.value("size").toInt(), 0);
    QCOMPARE(f.value("spacing").toInt(), 8);
    QCOMPARE(f.value("hoffset").toInt(), 10);
    QCOMPARE(f.value("vpos").toInt(), 320);
    QCOMPARE(f.value("colour").toInt(), 68);
    // The 4 + 16 + 2 characters take two bytes each, 44 in all, and the two line breaks one byte
    // each: 46, which is 2E in the header.
    QCOMPARE(f.value("length").toInt(), 46);
    QCOMPARE(f.value("boot").toInt(), 0);
    QCOMPARE(f.value("seconds").toInt(), 5);
    QCOMPARE(f.value("text").toString(), laidOut);
    // The timed close for a static caption, 5 seconds.
    QCOMPARE(frames[1].value("header").toString(), QStringLiteral("5A5BFF2400000500"));
    // The header holds the seconds in two bytes, 0005, followed by 00 for a static caption; the
    // queue test has 01 in that place for a scrolling one.
    QCOMPARE(fieldsOf(frames[1]).value("seconds").toInt(), 5);
    QCOMPARE(fieldsOf(frames[1]).value("kind").toString(), QStringLiteral("static"));

    const QJsonObject device = SimFinalState(lines);
    const QJsonObject still = device.value("static").toObject();
    QCOMPARE(still.value("kind").toString(), QStringLiteral("text"));
    QCOMPARE(still.value("text").toString(), laidOut);
    QCOMPARE(still.value("size").toInt(), 0);
    QCOMPARE(still.value("spacing").toInt(), 8);
    QCOMPARE(still.value("hoffset").toInt(), 10);
    QCOMPARE(still.value("vpos").toInt(), 320);
    QCOMPARE(still.value("colour").toInt(), 68);
    QCOMPARE(still.value("seconds").toInt(), 5);
    // The longest line has 16 characters of 48 px, 768 in all. The horizontal offset is not part
    // of the width.
    QCOMPARE(still.value("width").toInt(), 16 * 48);
    // Three lines of 48 and two gaps of 8 make 160: the spacing counts between lines, not after
    // the last.
    QCOMPARE(still.value("height").toInt(), 3 * 48 + 2 * 8);
    // Nothing scrolls and nothing was stored for power-on.
    QCOMPARE(device.value("caption").toObject().value("text").toString(), QString());
    QCOMPARE(device.value("boot").toObject().value("static").toObject().value("kind").toString(),
             QStringLiteral("none"));
}

// The three devices share one pseudo-terminal, so the addresses in the frames alone decide which
// of them react.
void CaptionWindowTest::queueReachesOnlyTheTickedDevices()
{
    SimProcess sim({"-a", "3", "-a", "5", "-a", "9"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    // The operator builds the book: 3, 5 and 9, then ticks 3 and 9.
    for (const char *address : {"3", "5", "9"}) {
        // Typing over the old content keeps the addresses apart: 3 and then 5, never 35.
        retype(rig.find<QLineEdit>("Text8_0"), QString::fromLatin1(address));
        QTest::mouseClick(rig.find<QPushButton>("Command19"), Qt::LeftButton);
    }
    auto *book = rig.find<QTreeWidget>("ListView1");
    QCOMPARE(book->topLevelItemCount(), 3);
    // Rows keep the order of adding, so rows 0 and 2 are addresses 3 and 9.
    book->topLevelItem(0)->setCheckState(0, Qt::Checked);
    book->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // One digit for each row, 1 for ticked: 3 yes, 5 no, 9 yes. It is read before any send, so
    // ticking alone already writes the file.
    QCOMPARE(platform::readFirstLine(rig.settings.folder(), "Lv1Checked.TXT").value_or("none"),
             QStringLiteral("101"));
    auto *queueOption = rig.find<QRadioButton>("Option2_2");
    // A disabled option would ignore the click, so this is checked first.
    QVERIFY(queueOption->isEnabled());
    QTest::mouseClick(queueOption, Qt::LeftButton);
    QVERIFY(queueOption->isChecked());
    QCOMPARE(rig.window.destinationOption(), devlink::DestinationOption::Queue);

    // A time other than 0 brings the second frame, which has to carry the queue too.
    retype(rig.find<QLineEdit>("Text18"), QStringLiteral("3"));
    retype(rig.editor(), QStringLiteral("队列字幕"));
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);

    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.window.captionPanel().countdownRunning());
    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    QCOMPARE(commandsOf(frames), (QStringList{"0x22", "0x24"}));
    // Both carry the queue after their header: two addresses, 3 and 9.
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF2202000309"));
    // In the caption header the count 02 follows the command, then 00 for a refresh, then 03 and
    // 09. The third byte stays FF although the frame is meant for two devices.
    QCOMPARE(frames[0].value("to").toArray(), (QJsonArray{3, 9}));
    QCOMPARE(fieldsOf(frames[0]).value("text").toString(), QStringLiteral("队列字幕"));
    // The timed close has another order: count 02, seconds 0003, 01 for scrolling, then the
    // addresses 03 and 09.
    QCOMPARE(frames[1].value("header").toString(), QStringLiteral("5A5BFF24020003010309"));
    QCOMPARE(frames[1].value("to").toArray(), (QJsonArray{3, 9}));
    QCOMPARE(fieldsOf(frames[1]).value("kind").toString(), QStringLiteral("scroll"));
    QCOMPARE(fieldsOf(frames[1]).value("seconds").toInt(), 3);

    const int addresses[] = {3, 5, 9};
    const QString shown[] = {QStringLiteral("队列字幕"), QString(), QStringLiteral("队列字幕")};
    // Devices 3 and 9 count the caption and its timed close; device 5 counts neither, though it
    // sits on the same line.
    const int heard[] = {2, 0, 2};
    for (int i = 0; i < 3; ++i) {
        // The index follows the order of the -a options, so 0 is the device at address 3.
        const QJsonObject device = SimFinalState(lines, i);
        QCOMPARE(device.value("address").toInt(), addresses[i]);
        QCOMPARE(device.value("caption").toObject().value("text").toString(), shown[i]);
        QCOMPARE(device.value("framesHeard").toInt(), heard[i]);
    }
}

// Both send buttons have to refuse while the port list stands on its closed entry, which is entry
// 0.
void CaptionWindowTest::closedPortListSendsNothing()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    rig.window.choosePort(0);
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentText(), QStringLiteral("关闭"));
    // Choosing the closed entry is itself silent, so the messages counted below come from the two
    // clicks.
    QVERIFY(rig.dialogs.messages.isEmpty());

    retype(rig.editor(), QStringLiteral("不该发出的字幕"));
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);
    QTest::mouseClick(rig.appendButton(), Qt::LeftButton);

    QCOMPARE(rig.dialogs.texts(), (QStringList{"串口关闭，先选择串口", "串口关闭，先选择串口"}));
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(!rig.window.overlay().isVisible());
    QVERIFY(!rig.window.captionPanel().countdownRunning());
    // The device process ran throughout, so its output confirms from the other end that nothing
    // was sent.
    const auto lines = sim.finish();
    QCOMPARE(SimLinesOfType(lines, "frame").size(), 0);
    QCOMPARE(SimLinesOfType(lines, "skip").size(), 0);
    QCOMPARE(SimFinalState(lines).value("framesHeard").toInt(), 0);
    QCOMPARE(SimFinalState(lines).value("caption").toObject().value("text").toString(), QString());
}

// Tries one scrolling and one static send, because the two use different frames but must both stop
// at an empty queue.
void CaptionWindowTest::emptyQueueIsReportedOnceAndSendsNothing()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    // The queue has entries but none is ticked, which counts as empty. A device does listen at
    // address 1, so a frame sent to the unticked entries would be noticed.
    rig.window.setQueueEntries({{1, false}, {2, false}});
    QTest::mouseClick(rig.find<QRadioButton>("Option2_2"), Qt::LeftButton);
    retype(rig.find<QLineEdit>("Text18"), QStringLiteral("5"));

    // With an auto-close time the timed close would resolve the queue again:
    // the operator still hears about the empty queue once per click.
    retype(rig.editor(), QStringLiteral("队列为空"));
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);
    rig.window.chooseSendMode(2);
    QTest::mouseClick(rig.refreshButton(), Qt::LeftButton);

    const QString queueEmpty =
        QStringLiteral("你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！");
    // Two clicks give two messages; more would mean that the timed close had asked for the queue
    // again.
    QCOMPARE(rig.dialogs.texts(), (QStringList{queueEmpty, queueEmpty}));
    QCOMPARE(rig.dialogs.messages[0].title, QString());
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(!rig.window.overlay().isVisible());
    QVERIFY(!rig.window.captionPanel().countdownRunning());
    // No countdown started, so the time stays as it was typed.
    QCOMPARE(rig.find<QLineEdit>("Text18")->text(), QStringLiteral("5"));
    const auto lines = sim.finish();
    QCOMPARE(SimLinesOfType(lines, "frame").size(), 0);
    QCOMPARE(SimFinalState(lines).value("framesHeard").toInt(), 0);
}

// Checks the layout in modes 0 and 2 and saves a picture of each. The faults are judged at the
// very end, so both pictures exist to look at when a control is misplaced.
void CaptionWindowTest::windowPictures()
{
    SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    WindowRig rig(sim.pty());
    rig.window.startUp();
    // Sizes settle once the window has been shown and laid out; measuring earlier could report
    // faults that never appear on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *panel = &rig.window.captionPanel();
    const QDir out(pictureFolder());

    retype(rig.editor(), QStringLiteral("欢迎收看晚间新闻 CCTV-1"));
    const QStringList scrollFaults = layoutFaults(panel);
    const QImage scrolling = rig.window.grab().toImage();
    // The picture is in device pixels: at a ratio of 2, a window of 800 by 600 gives 1600 by 1200.
    QCOMPARE(scrolling.size(), rig.window.size() * rig.window.devicePixelRatio());
    QVERIFY(scrolling.save(out.filePath(QStringLiteral("captionpub-mode0.png"))));
    QVERIFY(scrolling.save(QStringLiteral("/tmp/captionpub-mode0.png")));

    rig.window.chooseSendMode(2);
    // The options strip holds controls of its own, and the call for the panel does not descend
    // into it.
    const QStringList staticFaults = layoutFaults(panel) + layoutFaults(rig.find<QFrame>("Frame7"));
    const QImage still = rig.window.grab().toImage();
    QVERIFY(still.save(out.filePath(QStringLiteral("captionpub-mode2.png"))));
    QVERIFY(still.save(QStringLiteral("/tmp/captionpub-mode2.png")));
    QVERIFY(rig.dialogs.messages.isEmpty());

    // Every control of the caption panel and of the options strip inside its
    // parent, its text not cut, none covering another.
    QVERIFY2(scrollFaults.isEmpty(), qPrintable(scrollFaults.join(QStringLiteral("; "))));
    QVERIFY2(staticFaults.isEmpty(), qPrintable(staticFaults.join(QStringLiteral("; "))));
}

// Creates the QApplication that widgets need before the first test runs.
QTEST_MAIN(CaptionWindowTest)
#include "test_caption_window.moc"
