/*
 * Works three caption panels the way an operator would: it fills boxes, clicks buttons and then
 * reads the controls, the dialogs and the bytes recorded by a fake link rig. Controls are looked
 * up by object name, so renaming one breaks these tests. A panel reaches its surroundings through
 * the rig's context and the callbacks of a PanelHost, which a test can change before it builds the
 * panel. Visibility checks come after show(), because a child of a window that is not shown counts
 * as hidden whatever the layout did.
 */
#include "captions/widgets/boot_scroll_panel.h"
#include "captions/widgets/caption_panel.h"
#include "captions/widgets/scroll_parameters_panel.h"
#include "link/hex_text.h"
#include "support/link_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace captions;
using namespace testing;

namespace {
widgets::PanelHost broadcastHost()
{
    widgets::PanelHost host;
    // A default choice goes out as FF, as sendStartsCountdown shows. setBusy is left unset, so a
    // panel has to send without it as well.
    host.destination = [] { return devlink::DestinationChoice{}; };
    host.portListClosed = [] { return false; };
    return host;
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    // A missing control ends the whole run here, so callers may use the pointer without a null
    // check.
    if (!c)
        qFatal("missing %s", name);
    return c;
}

QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

void grab(QWidget &w, const QString &name)
{
    // Nothing compares the picture, and the result of save() is not used, so a picture that cannot
    // be written fails no test.
    w.grab().save(QStringLiteral("/tmp/captions_%1.png").arg(name));
}
} // namespace

class PanelsTest : public QObject {
    Q_OBJECT
private slots:
    void captionPanelControls();
    void bootOptionRenamesRefresh();
    void entryChecksResetTheBox_data();
    void entryChecksResetTheBox();
    void modeTextsComeBack();
    void staticLayoutLoadsOptions();
    void sendStartsCountdown();
    void emptySecondsBoxBecomesZeroOnlyPastTheChecks();
    void tabLeavesTheEditors();
    void scrollParametersPanel();
    void bootScrollPanel();
};

void PanelsTest::captionPanelControls()
{
    LinkRig rig;
    CaptionPanel panel(rig.ctx, broadcastHost());
    // The lookup asks for QObject and not QWidget because Timer4 is a timer.
    for (const char *name : {"RichTextBox1_0", "Command25_0", "Command25_1", "Check5", "Text18", "Frame7",
                             "Combo5", "Combo25", "Text21", "Combo26", "Combo21", "Check2", "Text19", "Text4",
                             "ListView2", "Timer4"})
        QVERIFY2(panel.findChild<QObject *>(QString::fromLatin1(name)), name);
    QCOMPARE(items(child<QComboBox>(panel, "Combo26")), BrightnessItems());
    QCOMPARE(items(child<QComboBox>(panel, "Combo21")).last(), QStringLiteral("⒎无背景全透明"));
    QCOMPARE(child<QComboBox>(panel, "Combo5")->count(), 17);
    QCOMPARE(child<QComboBox>(panel, "Combo25")->count(), 73);
    QCOMPARE(panel.findChild<QLabel *>("autoCloseLabel")->text(), QStringLiteral("秒后自动关闭"));
    auto *list = child<QTreeWidget>(panel, "ListView2");
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("信息内容 >>> 提示：双击指定内容可直接发送显示"));
    QCOMPARE(list->topLevelItemCount(), 0);

    panel.applyScrollLayout(ScrollLarge);
    panel.show();
    QVERIFY(!child<QWidget>(panel, "Frame7")->isVisible());
    QVERIFY(child<QWidget>(panel, "Command25_1")->isVisible());
    QVERIFY(!list->isVisible());
    panel.setEditorText(QStringLiteral("欢迎使用多功能彩色滚动字幕机。"));
    grab(panel, "scroll");

    panel.applyStaticLayout(StaticLarge);
    QVERIFY(child<QWidget>(panel, "Frame7")->isVisible());
    QVERIFY(!child<QWidget>(panel, "Command25_1")->isVisible());
    // Check2 and Text19 exist in the static layout without being shown. They still carry values,
    // which staticLayoutLoadsOptions reads back.
    QVERIFY(!child<QWidget>(panel, "Check2")->isVisible());
    QVERIFY(!child<QWidget>(panel, "Text19")->isVisible());
    grab(panel, "static");
}

void PanelsTest::bootOptionRenamesRefresh()
{
    LinkRig rig;
    CaptionPanel panel(rig.ctx, broadcastHost());
    panel.applyScrollLayout(ScrollLarge);
    auto *refresh = child<QPushButton>(panel, "Command25_0");
    // setChecked emits toggled just as a click does, so the button text has to follow at once.
    child<QCheckBox>(panel, "Check5")->setChecked(true);
    QCOMPARE(refresh->text(), QStringLiteral("保存为开机"));
    // Entering a mode clears the boot option. The button text must go back with it, or it would
    // announce a store that the next click does not do.
    panel.applyScrollLayout(ScrollSmall);
    QVERIFY(!child<QCheckBox>(panel, "Check5")->isChecked());
    QCOMPARE(refresh->text(), QStringLiteral("刷新发送"));
}

void PanelsTest::entryChecksResetTheBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    // 60000 is the highest accepted value, as the next row shows. One more brings the message and
    // puts 0 into the box.
    QTest::newRow("seconds 60001") << "Text18" << "60001" << "定时时间不能大于60000秒(16.6小时)" << "0";
    QTest::newRow("seconds 60000") << "Text18" << "60000" << "" << "60000";
    // A rejected position becomes 70, whether the entry was too large or not a number.
    QTest::newRow("position 591") << "Text21" << "591"
                                  << "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490"
                                  << "70";
    QTest::newRow("position letters") << "Text21" << "ab" << "输入应为数字" << "70";
    // An empty position is let through while typing; SendCaption refuses it later, when a static
    // caption is sent.
    QTest::newRow("position empty") << "Text21" << "" << "" << "";
    // Blanks among the digits are accepted, and the box keeps them as typed.
    QTest::newRow("static seconds spaced") << "Text4" << " 2 5" << "" << " 2 5";
    QTest::newRow("static seconds letters") << "Text4" << "5s" << "必须为十进制数字" << "10";
    // Text4 does not accept an empty entry, whereas Text18 may stay empty until a send turns it
    // into 0.
    QTest::newRow("static seconds empty") << "Text4" << "" << "必须为十进制数字" << "10";
}

void PanelsTest::entryChecksResetTheBox()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    LinkRig rig;
    CaptionPanel panel(rig.ctx, broadcastHost());
    auto *edit = panel.findChild<QLineEdit *>(box);
    // setText emits textChanged, so the check has already run when the next line looks at the
    // dialogs.
    edit->setText(typed);
    // The exact list also proves that putting the replacement value into the box brings no second
    // message.
    QCOMPARE(rig.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(rig.dialogs.messages.first().title, QStringLiteral("错误"));
        QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    }
    QCOMPARE(edit->text(), after);
}

void PanelsTest::modeTextsComeBack()
{
    LinkRig rig;
    CaptionPanel panel(rig.ctx, broadcastHost());
    panel.applyScrollLayout(ScrollLarge);
    auto *editor = child<QPlainTextEdit>(panel, "RichTextBox1_0");
    editor->setPlainText(QStringLiteral("第一行\n第二行"));
    // The editor works with LF and the memory with CR LF. The memory follows each change of the
    // text, without a change of mode.
    QCOMPARE(panel.memory().text(ScrollLarge), QStringLiteral("第一行\r\n第二行"));

    panel.applyStaticLayout(StaticLarge);
    QCOMPARE(editor->toPlainText(), QStringLiteral("静止内置大号字库"));
    // The default text is remembered too, as StaticModeText asks for it.
    QCOMPARE(panel.memory().text(StaticLarge), QStringLiteral("静止内置大号字库"));

    panel.applyScrollLayout(ScrollLarge);
    QCOMPARE(editor->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Nothing remembered or stored for mode 1: the editor keeps its text.
    panel.applyScrollLayout(ScrollSmall);
    QCOMPARE(editor->toPlainText(), QStringLiteral("第一行\n第二行"));
    // The text still on show belongs to the other scrolling mode, so it must not slip into the
    // memory of this one.
    QCOMPARE(panel.memory().text(ScrollSmall), QString());

    // A stored text comes back and is remembered.
    rig.settings.ensureFolder();
    // Fszk_jzx is the key of mode 3, which has not been entered yet. Its memory is therefore
    // empty, and the stored text gets its turn.
    rig.settings.WriteSetting("Fszk_jzx", "存\r\n储");
    panel.applyStaticLayout(StaticSmall);
    QCOMPARE(editor->toPlainText(), QStringLiteral("存\n储"));
    QCOMPARE(panel.memory().text(StaticSmall), QStringLiteral("存\r\n储"));
}

void PanelsTest::staticLayoutLoadsOptions()
{
    LinkRig rig;
    rig.settings.ensureFolder();
    // The file is written before the panel exists, so it is there whenever the panel reads it.
    // Lines three to seven hold 3, 40, 9, 20 and 300, all different, so two swapped fields would
    // be noticed.
    rig.settings.writeFile("jz_zkda_cs.txt", "255\r\n0\r\n3\r\n40\r\n9\r\n20\r\n300\r\n-1\r\n-1\r\n1\r\n1");
    CaptionPanel panel(rig.ctx, broadcastHost());
    panel.applyStaticLayout(StaticLarge);
    QCOMPARE(child<QComboBox>(panel, "Combo26")->currentIndex(), 3);
    QCOMPARE(child<QLineEdit>(panel, "Text19")->text(), QStringLiteral("40"));
    QCOMPARE(child<QComboBox>(panel, "Combo5")->currentIndex(), 9);
    QCOMPARE(child<QComboBox>(panel, "Combo25")->currentIndex(), 20);
    QCOMPARE(child<QLineEdit>(panel, "Text21")->text(), QStringLiteral("300"));
    QCOMPARE(child<QComboBox>(panel, "Combo21")->currentIndex(), 1);
    QVERIFY(child<QCheckBox>(panel, "Check2")->isChecked());
    // The record is built again from the panel and must equal the file line by line, or saving
    // would alter options that nobody touched.
    QCOMPARE(panel.staticOptionsRecord(),
             QStringLiteral("255\r\n0\r\n3\r\n40\r\n9\r\n20\r\n300\r\n-1\r\n-1\r\n1\r\n1"));
    // Filling the boxes from the file runs their entry checks, and none of these values may raise
    // a message.
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void PanelsTest::sendStartsCountdown()
{
    LinkRig rig;
    QList<bool> busy;
    widgets::PanelHost host = broadcastHost();
    // busy is declared before the panel and so outlives the callback. The expected true and false
    // show that the host is busy during the send but not during the countdown.
    host.setBusy = [&busy](bool b) { busy << b; };
    CaptionPanel panel(rig.ctx, host);
    panel.applyScrollLayout(ScrollLarge);
    panel.setEditorText(QStringLiteral("欢迎"));
    auto *seconds = child<QLineEdit>(panel, "Text18");
    seconds->setText("3");
    QTest::mouseClick(child<QPushButton>(panel, "Command25_1"), Qt::LeftButton);
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(devlink::toHexText(rig.port().writes.first()), QStringLiteral("5A5BFF220001"));
    // 0003 are the seconds from the box, and the last 01 marks a scrolling caption.
    QCOMPARE(devlink::toHexText(rig.port().writes.last()), QStringLiteral("5A5BFF2400000301"));
    QVERIFY(panel.memory().sent(ScrollLarge));
    QVERIFY(child<QTimer>(panel, "Timer4")->isActive());
    const QColor lightRed(255, 128, 128);
    QCOMPARE(seconds->palette().color(QPalette::Base), lightRed);

    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        // The ticks are given by hand, so the test need not wait for Timer4.
        panel.countdownTick();
        shown << seconds->text();
    }
    // The third tick reaches 0, but the box then gets its starting value 3 back, ready for the
    // next send.
    QCOMPARE(shown, (QStringList{"2", "1", "3"}));
    QVERIFY(!child<QTimer>(panel, "Timer4")->isActive());
    QVERIFY(seconds->palette().color(QPalette::Base) != lightRed);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void PanelsTest::emptySecondsBoxBecomesZeroOnlyPastTheChecks()
{
    LinkRig rig;
    bool portClosed = true;
    widgets::PanelHost host = broadcastHost();
    // The lambda holds a reference, so setting portClosed to false later reaches the panel without
    // building it again.
    host.portListClosed = [&portClosed] { return portClosed; };
    CaptionPanel panel(rig.ctx, host);
    panel.applyScrollLayout(ScrollLarge);
    auto *seconds = child<QLineEdit>(panel, "Text18");
    auto *send = child<QPushButton>(panel, "Command25_0");
    seconds->setText("");

    // Refused before anything else: the box stays as the operator left it.
    panel.setEditorText(QStringLiteral("欢迎"));
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("串口关闭，先选择串口")});
    // After a refusal the box must not take over a corrected 0.
    QCOMPARE(seconds->text(), QString());
    portClosed = false;
    panel.setEditorText(QString());
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("输入信息不能为空"));
    QCOMPARE(seconds->text(), QString());
    QVERIFY(rig.ports.created.isEmpty());

    // Past the checks the empty box reads as 0, and the caption goes out
    // without a timed close.
    panel.setEditorText(QStringLiteral("欢迎"));
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(seconds->text(), QStringLiteral("0"));
    // Still the two refusals from above; the third click adds no message.
    QCOMPARE(rig.dialogs.messages.size(), 2);
    // Header, length and text. A timed close would have been a fourth write.
    QCOMPARE(rig.port().writes.size(), 3);
    QVERIFY(!child<QTimer>(panel, "Timer4")->isActive());
}

void PanelsTest::tabLeavesTheEditors()
{
    LinkRig rig;
    QWidget window;
    // The window owns both panels. It is declared after the rig and so destroyed before it, which
    // keeps the context alive as long as the panels.
    auto *panel = new CaptionPanel(rig.ctx, broadcastHost(), &window);
    auto *boot = new BootScrollPanel(rig.ctx, broadcastHost(), &window);
    panel->applyScrollLayout(ScrollLarge);
    // A widget can hold the focus only in a window that is shown, so the test waits for the window
    // first.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QPlainTextEdit *editor : {child<QPlainTextEdit>(*panel, "RichTextBox1_0"),
                                   child<QPlainTextEdit>(*boot, "RichTextBox5")}) {
        editor->setPlainText(QStringLiteral("AB"));
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Tab);
        // No tab typed (it would go out as a blank); the focus moves on.
        QCOMPARE(editor->toPlainText(), QStringLiteral("AB"));
        QVERIFY(!editor->hasFocus());
    }
}

void PanelsTest::scrollParametersPanel()
{
    LinkRig rig;
    ScrollParametersPanel panel(rig.ctx, broadcastHost());
    bool back = false;
    panel.setOnBack([&back] { back = true; });
    for (const char *name : {"Combo7_0", "Combo7_1", "Combo7_2", "Combo7_3", "Combo7_4", "Combo7_5",
                             "Combo7_6", "Combo7_7", "Combo7_8", "Text16", "Text17", "Check6",
                             "Command45", "Command10"})
        QVERIFY2(panel.findChild<QObject *>(QString::fromLatin1(name)), name);
    QCOMPARE(panel.objectName(), QStringLiteral("Frame15"));
    QCOMPARE(panel.title(), QStringLiteral("滚动参数设置"));
    QCOMPARE(items(child<QComboBox>(panel, "Combo7_5")), ScrollListItems(Speed));

    // No GDCS.txt has been written yet, so the values checked next are the defaults.
    panel.open();
    QCOMPARE(child<QComboBox>(panel, "Combo7_0")->currentText(), QStringLiteral("不停滚动"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_1")->currentText(), QStringLiteral("字符较暗"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_2")->currentText(), QStringLiteral("⒌黑背景覆盖"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_3")->currentText(), QStringLiteral("10"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_4")->currentText(), QStringLiteral("25"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_5")->currentText(), QStringLiteral("11"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_6")->currentText(), QStringLiteral("1"));
    QVERIFY(child<QCheckBox>(panel, "Check6")->isChecked());

    child<QLineEdit>(panel, "Text17")->setText("60001");
    QCOMPARE(rig.dialogs.texts(), QStringList{"循环间隔时间不能大于60000秒(16.6小时)"});
    QCOMPARE(child<QLineEdit>(panel, "Text17")->text(), QStringLiteral("0"));
    child<QLineEdit>(panel, "Text17")->setText("30");

    QTest::mouseClick(child<QPushButton>(panel, "Command45"), Qt::LeftButton);
    // This is the second write. The 10, 25 and 11 from the lists appear as 0A 19 0B, and the
    // interval 30 as 001E at the end.
    QCOMPARE(devlink::toHexText(rig.port().writes.at(1)), QStringLiteral("1A022B02040A190B040001001E"));
    // The stored record has the same 0A 19 0B but not the interval.
    QCOMPARE(rig.file("GDCS.txt"), QStringLiteral("18022B02040A190B010007"));

    // The next opening reads the stored record back.
    rig.settings.writeFile("GDCS.txt", "0201F4030619" "2D0F3F0612");
    panel.open();
    QCOMPARE(child<QComboBox>(panel, "Combo7_0")->currentText(), QStringLiteral("3次"));
    QCOMPARE(child<QLineEdit>(panel, "Text16")->text(), QStringLiteral("500"));
    QCOMPARE(child<QComboBox>(panel, "Combo7_5")->currentText(), QStringLiteral("最慢"));

    QTest::mouseClick(child<QPushButton>(panel, "Command10"), Qt::LeftButton);
    QVERIFY(back);
    panel.show();
    // Both lists exist, as the name check above requires, but the panel keeps them hidden.
    QVERIFY(!child<QWidget>(panel, "Combo7_7")->isVisible());
    QVERIFY(!child<QWidget>(panel, "Combo7_8")->isVisible());
    grab(panel, "scroll_parameters");
}

void PanelsTest::bootScrollPanel()
{
    LinkRig rig;
    BootScrollPanel panel(rig.ctx, broadcastHost());
    QCOMPARE(panel.objectName(), QStringLiteral("Frame14"));
    QCOMPARE(panel.title(), QStringLiteral("编辑开机滚动信息"));
    QCOMPARE(items(child<QComboBox>(panel, "Combo18")), (QStringList{"大号", "小号"}));
    QCOMPARE(child<QComboBox>(panel, "Combo19")->count(), 16);

    QTest::mouseClick(child<QPushButton>(panel, "Command41"), Qt::LeftButton);
    // With an empty editor the click brings just this message.
    QCOMPARE(rig.dialogs.texts(), QStringList{"还没有添加滚动信息"});

    child<QPlainTextEdit>(panel, "RichTextBox5")->setPlainText(QStringLiteral("欢迎"));
    // Index 1 is the small font, seen as the 01 after 80 00 in the header below.
    child<QComboBox>(panel, "Combo18")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(panel, "Command41"), Qt::LeftButton);
    QCOMPARE(devlink::toHexText(rig.port().writes.first()), QStringLiteral("5A5BFF80000100080001"));
    // The sent text is also saved in a file of numbered entries, here in the first one, with the
    // second following on its own line.
    QVERIFY(rig.file("ZhKj16.TXT").startsWith(QStringLiteral("[01]:欢迎\r\n[02]:")));

    panel.show();
    QVERIFY(!child<QWidget>(panel, "Combo19")->isVisible());
    grab(panel, "boot_scroll");
    QTest::mouseClick(child<QPushButton>(panel, "Command42"), Qt::LeftButton);
    // Command42 empties the editor, so the text sent above is no longer there.
    QCOMPARE(panel.messageText(), QString());
}

// Widgets need a QApplication, which QTEST_MAIN sets up here; the tests without widgets use the
// guiless variant.
QTEST_MAIN(PanelsTest)
#include "test_panels.moc"
