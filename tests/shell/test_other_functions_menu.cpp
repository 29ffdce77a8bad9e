// The other-functions menu in the main window: the opener, the items and
// what they send, the highlight, the display sets, the top row's captions
// off and on, and the diagnostic rows.

#include "shell/main_window.h"
#include "support/link_rig.h"

#include "link/command_frame.h"

#include "captions/widgets/caption_panel.h"
#include "devices/widgets/address_book_panel.h"
#include "devices/widgets/other_functions_menu.h"
#include "shell/destination_strip.h"
#include "shell/link_bar.h"
#include "widgets/popup_list.h"
#include "devices/widgets/address_entry_view.h"
#include "devices/widgets/factory_reset_view.h"
#include "widgets/secondary_window.h"
#include <QCheckBox>
#include <QPlainTextEdit>
#include "widgets/status_overlay.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace testing;

namespace {
// The base is built before the window member and destroyed after it, so the link, clock, dialogs
// and settings the window is given exist for its whole life.
struct WindowRig : LinkRig {
    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};
    WindowRig()
    {
        window.startUp();
        QCoreApplication::processEvents();   // the port test
        // Picks a port that can send, then drops the trace of starting up, so a test sees only the
        // events it causes itself.
        window.linkBar().choosePort(1);
        trace.events.clear();
        // The beep serves as the moment to copy the prompt text, so tests can still check it after
        // the prompt has gone.
        window.overlay().setBeep([this] { flashes << window.overlay().promptText().trimmed(); });
    }
    QStringList flashes;   // what the prompt box flashed
    devices::OtherFunctionsMenu &menu() { return window.otherFunctions(); }
    // Gives an empty array when no port object exists yet, so a check that nothing was sent holds
    // with or without an opened port.
    QByteArray sent() { return ports.last ? port().written() : QByteArray(); }
    // Sets both the one-address option and the address box. Without this call the tests' frames
    // carry FF as their third byte; after chooseAddress(5) it is 05.
    void chooseAddress(int address)
    {
        window.destinationStrip().setOption(devlink::DestinationOption::OneAddress);
        window.destinationStrip().addressBox().setText(QString::number(address));
    }
};
} // namespace

// The slots ending in _data feed rows to the slot of the same name. Each test or row builds its
// own WindowRig, so a choice or an answer left over in one cannot reach the next.
class OtherFunctionsMenuTest : public QObject {
    Q_OBJECT
private slots:
    void openerTogglesThePanel();
    void everyItemRunsOnAClick_data();
    void everyItemRunsOnAClick();
    void itemCaptionsAndLastOperation();
    void itemsSend_data();
    void itemsSend();
    void disabledItemsDoNothing();
    void highlightFollowsThePointer();
    void baudChangeAsksTwiceThenOpensTheList_data();
    void baudChangeAsksTwiceThenOpensTheList();
    void displaySets_data();
    void displaySets();
    void topRowCaptionsOffAndOn();
    void portFaultIsNotReportedAsDone();
    void diagnosticIntoTheEditor();
    void factoryResetViewInTheSecondaryWindow();
    void addressEntryWritesAndFillsTheAddressBox();
    void captionInfoNeedsAnAddress();
    void helpTopicsByButton();
    void picture();
};

void OtherFunctionsMenuTest::openerTogglesThePanel()
{
    WindowRig rig;
    // The window must be shown first: isVisible() is false for any child of a hidden window,
    // whatever the menu did.
    rig.window.show();
    auto &menu = rig.menu();
    // The caption before first use is written with 其它 and the one after closing with 其他. The
    // comparisons are exact, so the two strings are not interchangeable.
    QCOMPARE(menu.opener().text(), QStringLiteral("打开其它功能"));
    QVERIFY(!menu.panel().isVisible());
    QVERIFY(rig.window.addressBook().isVisible());

    menu.toggle();
    QCOMPARE(menu.opener().text(), QStringLiteral("收起其他功能"));
    QVERIFY(menu.panel().isVisible());
    QVERIFY(menu.lastOperation().isVisible());
    QVERIFY(menu.item(devices::kHelpItem).isVisible());
    // Opening the panel hides the address book and the link bar's status frame; the second toggle
    // must bring both back.
    QVERIFY(!rig.window.addressBook().isVisible());
    QVERIFY(!rig.window.linkBar().statusFrame().isVisible());
    // Every item shows whole inside the window, the last row too.
    for (int i = 0; i < devices::kMenuItemCount; ++i) {
        auto &item = menu.item(i);
        // Moves the item's rectangle into window coordinates, since its own position is relative
        // to its parent.
        const QRect inWindow(item.mapTo(&rig.window, QPoint(0, 0)), item.size());
        QVERIFY2(rig.window.rect().contains(inWindow), qPrintable(item.text()));
    }
    QVERIFY(rig.window.findChild<QWidget *>("DiagnosticRow")->isVisible());

    menu.toggle();
    QCOMPARE(menu.opener().text(), QStringLiteral("打开其他功能"));
    QVERIFY(!menu.panel().isVisible());
    QVERIFY(!menu.item(devices::kHelpItem).isVisible());
    QVERIFY(rig.window.addressBook().isVisible());
    QVERIFY(rig.window.linkBar().statusFrame().isVisible());
}

void OtherFunctionsMenuTest::everyItemRunsOnAClick_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("effect");   // what the click does
    QTest::addColumn<QByteArray>("bytes");  // what goes out, after a choice in a list
    // Names the row after the item's caption and turns the spaced hex text into bytes. The effect
    // text picks the branch of checks that the test runs.
    const auto send = [](int item, const char *bytes) {
        QTest::addRow("%s", qPrintable(devices::MenuItemCaption(item))) << item << QStringLiteral("send") << hex(bytes);
    };
    send(0, "5A 5B FF 13 00 08 00");
    // Item 18 below sends this same frame. The rows still have different names because their
    // captions carry different numbers.
    send(1, "5A 5B FF 13 00 0A 00");
    send(2, "5A 5B FF 19 00 00");
    send(3, "5A 5B FF 19 01 00");
    send(4, "5A 5B FF 15 05 00");
    send(12, "5A 5B FF 13 00 0C 00");
    send(13, "5A 5B FF 13 00 0D 00");
    send(14, "5A 5B FF 13 00 10 00");
    send(17, "5A 5B FF 13 00 09 00");
    send(18, "5A 5B FF 13 00 0A 00");
    send(19, "5A 5B FF 13 00 11 00");
    const auto row = [](int item, const char *effect, const QByteArray &bytes = {}) {
        QTest::addRow("%s", qPrintable(devices::MenuItemCaption(item))) << item << QString::fromLatin1(effect) << bytes;
    };
    // The test clicks list row 3 in both lists, so the bytes expected are those of baud entry 3
    // and of display set 3.
    row(5, "baud list", devlink::BaudCommand(3));
    row(11, "display sets", hex("5A 5B FF 13 01 03 00"));
    // These rows give no bytes, because the test accepts either a request sent or a message shown.
    row(6, "readback");
    row(7, "readback");
    row(8, "readback");
    row(9, "factory reset");
    row(10, "address entry");
    row(15, "disabled");
    row(16, "disabled");
    row(devices::kHelpItem, "help");
}

void OtherFunctionsMenuTest::everyItemRunsOnAClick()
{
    QFETCH(int, item);
    QFETCH(QString, effect);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    rig.window.show();
    // The clicks go to positions inside the widgets, so the window has to be on screen and laid
    // out before they are made.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // Two yes answers are in place for items that ask first; changing the baud rate asks twice.
    rig.dialogs.answers = {true, true};
    auto &menu = rig.menu();
    auto &form2 = rig.window.secondaryWindow();
    // Press and release, as separate events, as a hand does it.
    const auto press = [](QWidget &w) { QTest::mousePress(&w, Qt::LeftButton, {}, w.rect().center()); };
    const auto release = [](QWidget &w) { QTest::mouseRelease(&w, Qt::LeftButton, {}, w.rect().center()); };

    // The opener opens the panel on the release.
    press(menu.opener());
    // The panel opens on the release, so a press alone must leave it shut.
    QVERIFY(!menu.isOpen());
    release(menu.opener());
    QVERIFY(menu.isOpen());
    QVERIFY(menu.panel().isVisible());

    auto &label = menu.item(item);
    QVERIFY(label.isVisible());
    // Kept so that both the press and a disabled item can be shown to leave this line alone.
    const QString before = menu.lastOperation().text();
    press(label);
    // Nothing happens on the press.
    QCOMPARE(menu.lastOperation().text(), before);
    QCOMPARE(rig.sent(), QByteArray());
    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(!form2.isVisible());
    release(label);
    QApplication::processEvents();

    // The label is visible, yet a full click on it neither changes the last operation nor sends
    // anything.
    if (effect == "disabled") {
        QCOMPARE(menu.lastOperation().text(), before);
        QCOMPARE(rig.sent(), QByteArray());
        return;
    }
    // Returns before the last-operation check below, so nothing is claimed about that line for the
    // help item.
    if (effect == "help") {
        QVERIFY(form2.isVisible());
        QCOMPARE(form2.windowTitle(), QStringLiteral("使用帮助---其他功能"));
        return;
    }
    // Holds for each remaining effect, even where nothing has been sent yet because a list or a
    // view waits for the user.
    QCOMPARE(menu.lastOperation().text(), devices::LastOperationText(item));
    if (effect == "send") {
        QCOMPARE(rig.sent().toHex(' '), bytes.toHex(' '));
        QCOMPARE(rig.flashes, QStringList{"操作完成"});
    } else if (effect == "baud list" || effect == "display sets") {
        // The list stays open after the release, for the choice.
        QComboBox &list = effect == "baud list" ? static_cast<QComboBox &>(rig.window.linkBar().baudList())
                                                : static_cast<QComboBox &>(menu.displaySets());
        QAbstractItemView *view = list.view();
        QVERIFY(view->window()->isVisible());
        QCOMPARE(rig.sent(), QByteArray());
        // visualRect gives viewport coordinates, which is why the click below goes to the viewport
        // and not to the view. Row 3 matches the bytes in the data table.
        const QPoint choice = view->visualRect(view->model()->index(3, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, choice);
        QApplication::processEvents();
        QVERIFY(!view->window()->isVisible());
        QCOMPARE(rig.sent().toHex(' '), bytes.toHex(' '));
        QCOMPARE(list.currentIndex(), 3);
    } else if (effect == "readback") {
        // Either outcome will do: the request went out, or the user was told why not, as items 6
        // and 8 do when the address box is empty.
        QVERIFY(!rig.sent().isEmpty() || !rig.dialogs.messages.isEmpty());
    } else if (effect == "factory reset") {
        QVERIFY(form2.isVisible());
        QCOMPARE(form2.currentView(), static_cast<QWidget *>(&rig.window.factoryResetView()));
    } else if (effect == "address entry") {
        QVERIFY(form2.isVisible());
        QCOMPARE(form2.currentView(), static_cast<QWidget *>(&rig.window.addressEntryView()));
    } else {
        // Catches a row whose effect text matches no branch, which would otherwise pass with
        // nothing checked.
        QFAIL(qPrintable(effect));
    }
}

void OtherFunctionsMenuTest::itemCaptionsAndLastOperation()
{
    // The index is not the printed number: 10 shows as ⒈ and 19 as ⒛. Code and tests address items
    // by index.
    QCOMPARE(devices::MenuItemCaption(10), QStringLiteral("⒈ 修改设备地址"));
    QCOMPARE(devices::MenuItemCaption(19), QStringLiteral("⒛ 不停滚动"));
    QCOMPARE(devices::MenuItemCaption(20), QStringLiteral("使用帮助"));
    // The last-operation line repeats the caption without its leading number.
    QCOMPARE(devices::LastOperationText(4), QStringLiteral(" 最后一次操作 →  设备重启"));

    WindowRig rig;
    QCOMPARE(rig.window.findChild<QLabel *>("Label2_8")->text(), QStringLiteral("⒎ 指定地址当前字幕信息"));
    // clickItem runs the item directly, so it needs neither a shown window nor an open panel.
    rig.menu().clickItem(4);
    QCOMPARE(rig.menu().lastOperation().text(), QStringLiteral(" 最后一次操作 →  设备重启"));
}

void OtherFunctionsMenuTest::itemsSend_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("address");   // -1 broadcast
    QTest::addColumn<QByteArray>("bytes");
    // An address of -1 leaves the destination as WindowRig starts it, which gives FF in the third
    // byte. Address 9 in a row below gives 09 there and changes nothing else in the frame.
    QTest::newRow("⒛ broadcast") << 19 << -1 << hex("5A 5B FF 13 00 11 00");
    QTest::newRow("⒑ restart address 5") << 4 << 5 << hex("5A 5B 05 15 05 00");
    QTest::newRow("⒓ and ⒚ the same") << 1 << -1 << hex("5A 5B FF 13 00 0A 00");
    QTest::newRow("⒚") << 18 << -1 << hex("5A 5B FF 13 00 0A 00");
    QTest::newRow("⒙") << 17 << 9 << hex("5A 5B 09 13 00 09 00");
    // Off and on share command 19 and differ in the byte after it: 00 for off, 01 for on.
    QTest::newRow("⒏ captions off") << 2 << -1 << hex("5A 5B FF 19 00 00");
    QTest::newRow("⒐ captions on") << 3 << 7 << hex("5A 5B 07 19 01 00");
}

void OtherFunctionsMenuTest::itemsSend()
{
    QFETCH(int, item);
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    if (address >= 0)
        rig.chooseAddress(address);
    rig.menu().clickItem(item);
    QCOMPARE(rig.sent().toHex(' '), bytes.toHex(' '));
    // The whole list is compared, so a second flash for one click would fail as well.
    QCOMPARE(rig.flashes, QStringList{"操作完成"});
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void OtherFunctionsMenuTest::disabledItemsDoNothing()
{
    WindowRig rig;
    const QString before = rig.menu().lastOperation().text();
    for (int item : {15, 16}) {
        QVERIFY(!rig.menu().item(item).isEnabled());
        // Qt sends no mouse events to a disabled widget, but this call goes past that. The item
        // must therefore also be refused inside clickItem.
        rig.menu().clickItem(item);
    }
    QCOMPARE(rig.menu().lastOperation().text(), before);
    QCOMPARE(rig.sent(), QByteArray());
}

void OtherFunctionsMenuTest::highlightFollowsThePointer()
{
    WindowRig rig;
    auto &menu = rig.menu();
    QCOMPARE(menu.highlighted(), -1);
    menu.hoverItem(3);
    QCOMPARE(menu.highlighted(), 3);
    QVERIFY(menu.item(3).styleSheet().contains("red"));
    // The pointer goes straight from item 3 to item 7 without a clear in between, so hoverItem
    // itself has to restore the old item's style.
    menu.hoverItem(7);
    QVERIFY(!menu.item(3).styleSheet().contains("red"));
    QVERIFY(menu.item(7).styleSheet().contains("red"));
    menu.clearHighlight();
    QCOMPARE(menu.highlighted(), -1);
    QVERIFY(!menu.item(7).styleSheet().contains("red"));
}

void OtherFunctionsMenuTest::baudChangeAsksTwiceThenOpensTheList_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("listOpens");
    // A no ends the questions at once: the first row must never reach the second question, and
    // only two yeses open the list.
    QTest::newRow("no to the first") << QList<bool>{false} << 1 << false;
    QTest::newRow("no to the last") << QList<bool>{true, false} << 2 << false;
    QTest::newRow("yes, yes") << QList<bool>{true, true} << 2 << true;
}

void OtherFunctionsMenuTest::baudChangeAsksTwiceThenOpensTheList()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, listOpens);
    WindowRig rig;
    rig.window.show();
    rig.dialogs.answers = answers;
    rig.menu().clickItem(5);
    QCOMPARE(rig.dialogs.questions.size(), questions);
    // Taking first() relies on at least one question having been asked, which is true of each row.
    QVERIFY(rig.dialogs.questions.first().startsWith(QStringLiteral("警告：修改波特率操作只能在有线通信的情况下进行")));
    QVERIFY(rig.dialogs.questions.first().endsWith(QStringLiteral("\r\n\r\n您确定要修改吗？")));
    if (questions == 2)
        QCOMPARE(rig.dialogs.questions.at(1), QStringLiteral("最后一次确定，真的要修改吗？"));
    // Checked for all rows: the line names the operation even when the user refuses it.
    QCOMPARE(rig.menu().lastOperation().text(), QStringLiteral(" 最后一次操作 →  修改波特率"));
    auto &baud = rig.window.linkBar().baudList();
    QCOMPARE(baud.view()->window()->isVisible(), listOpens);
    // Opening the list sends nothing; the baud command waits for a choice in it.
    QCOMPARE(rig.sent(), QByteArray());
    // Closes the popup that the two-yes row leaves open before the window is destroyed.
    baud.hidePopup();
}

void OtherFunctionsMenuTest::displaySets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<bool>("helpShown");
    QTest::addColumn<QByteArray>("bytes");
    // The byte after 13 is 00 for the set that is not saved and 01 for the saved one; the byte
    // after that differs with the set, 02 here and 03 in the next row.
    QTest::newRow("static only, not saved") << 7 << false << false << hex("5A 5B FF 13 00 02 00");
    QTest::newRow("all on, saved") << 3 << false << false << hex("5A 5B FF 13 01 03 00");
    // Entries 4 and 9 send nothing even with an open port and no second window.
    QTest::newRow("cancel") << 4 << false << false << QByteArray();
    QTest::newRow("second cancel") << 9 << false << false << QByteArray();
    // In the last two rows the same index meets a different obstacle: a closed port, or the
    // secondary window being visible. Either one is enough to stop the send without a message.
    QTest::newRow("port list on 关闭") << 0 << true << false << QByteArray();
    QTest::newRow("a text in Form2") << 0 << false << true << QByteArray();
}

void OtherFunctionsMenuTest::displaySets()
{
    QFETCH(int, index);
    QFETCH(bool, portClosed);
    QFETCH(bool, helpShown);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    rig.window.show();
    // Undoes the port choice made in WindowRig's constructor.
    if (portClosed)
        rig.window.linkBar().choosePort(0);
    if (helpShown)
        rig.window.secondaryWindow().show();
    // The item is clicked before a set is chosen, and the list must then be enabled.
    rig.menu().clickItem(11);
    QCOMPARE(rig.menu().lastOperation().text(), QStringLiteral(" 最后一次操作 →  设置开机字幕显示项目"));
    QVERIFY(rig.menu().displaySets().isEnabled());
    rig.menu().chooseDisplaySet(index);
    QCOMPARE(rig.sent().toHex(' '), bytes.toHex(' '));
    // The flash belongs to a send: a cancel or a blocked choice must not claim that the operation
    // is done.
    QCOMPARE(rig.flashes, bytes.isEmpty() ? QStringList() : QStringList{"操作完成"});
    QVERIFY(rig.dialogs.messages.isEmpty());
    // The list keeps the choice.
    QCOMPARE(rig.menu().displaySets().currentIndex(), index);
}

void OtherFunctionsMenuTest::topRowCaptionsOffAndOn()
{
    WindowRig rig;
    rig.window.findChild<QPushButton *>("Command11_1")->click();
    QCOMPARE(rig.sent().toHex(' '), hex("5A 5B FF 19 00 00").toHex(' '));
    QCOMPARE(rig.flashes, QStringList{"操作完成"});
    // The send with its close, the prompt's second, then the 50 ms of its own.
    QCOMPARE(rig.trace.events, (QStringList{"baud 115200", "open /dev/fake1", "pause 5", "pause 2",
                                            "write 5A5BFF190000", "pause 2", "pause 100", "close",
                                            "pause 5", "pause 0", "pause 1000", "pause 50"}));
    // Empties the trace so that the pause list below belongs to the second button alone.
    rig.trace.events.clear();
    rig.window.findChild<QPushButton *>("Command11_2")->click();
    // The port has now seen two frames, so the last write is the one to compare.
    QCOMPARE(rig.port().writes.last().toHex(' '), hex("5A 5B FF 19 01 00").toHex(' '));
    QCOMPARE(rig.trace.matching("pause"), (QStringList{"pause 5", "pause 2", "pause 2", "pause 100",
                                                       "pause 5", "pause 0", "pause 1000", "pause 50"}));
}

void OtherFunctionsMenuTest::portFaultIsNotReportedAsDone()
{
    WindowRig rig;
    // Set before the click, so that opening the port fails. Item 19 otherwise sends and flashes,
    // as itemsSend shows.
    rig.port().openFault = platform::FaultPortInUse;
    rig.menu().clickItem(19);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, QStringLiteral("警告！"));
    QVERIFY(rig.flashes.isEmpty());
}

void OtherFunctionsMenuTest::diagnosticIntoTheEditor()
{
    WindowRig rig;
    FakeSerialPort &port = rig.port();
    // The fake device answers from within the write itself and only to this exact request, so
    // selector 1 has its reply waiting. The six bytes appear in the editor as hex digits without
    // spaces.
    port.onWrite = [&port](const QByteArray &bytes) {
        if (bytes == hex("5A 5B FF 89 01"))
            port.receive(hex("0A 0B 0C 0D 0E 0F"));
    };
    rig.menu().diagnosticSelectors().setCurrentIndex(1);
    rig.window.findChild<QPushButton *>("Command16")->click();
    QCOMPARE(rig.window.captionPanel().editorText(), QStringLiteral("0A0B0C0D0E0F"));
    // Selector 4 gets no reply from the fake, and the editor must show Err in place of the earlier
    // digits.
    rig.menu().diagnosticSelectors().setCurrentIndex(4);
    rig.window.findChild<QPushButton *>("Command16")->click();
    QCOMPARE(rig.window.captionPanel().editorText(), QStringLiteral("Err"));

    // The chosen index becomes the last byte of the frame: 10 is sent as 0A.
    rig.menu().videoChoices().setCurrentIndex(10);
    rig.window.findChild<QPushButton *>("Command9")->click();
    QCOMPARE(rig.port().writes.last().toHex(' '), hex("5A 5B FF 14 0A").toHex(' '));
}

void OtherFunctionsMenuTest::factoryResetViewInTheSecondaryWindow()
{
    WindowRig rig;
    rig.window.show();
    rig.menu().clickItem(9);
    auto &form2 = rig.window.secondaryWindow();
    QVERIFY(form2.isVisible());
    QCOMPARE(form2.currentView(), static_cast<QWidget *>(&rig.window.factoryResetView()));
    // The factory reset view takes the place of the text box, so the box must be hidden while the
    // view is current.
    QVERIFY(!form2.textBox()->isVisible());
    // Only deletion: the warning, then 5A 5B FF 15 06 00, and the window goes.
    rig.window.factoryResetView().deleteBox()->setChecked(true);
    // One yes, for the warning; without it there would be no consent to the deletion.
    rig.dialogs.answers = {true};
    rig.window.factoryResetView().carryOut();
    QCOMPARE(rig.sent().toHex(' '), hex("5A 5B FF 15 06 00").toHex(' '));
    QVERIFY(!form2.isVisible());
    // The next text shows in the text box again.
    form2.ShowTextWindow("t", "x", 1000, 1000, 2000, 2000);
    QVERIFY(form2.textBox()->isVisible());
    QVERIFY(!rig.window.factoryResetView().isVisible());
}

void OtherFunctionsMenuTest::addressEntryWritesAndFillsTheAddressBox()
{
    WindowRig rig;
    rig.window.show();
    rig.menu().clickItem(10);
    auto &entry = rig.window.addressEntryView();
    QCOMPARE(rig.window.secondaryWindow().currentView(), static_cast<QWidget *>(&entry));
    // The entered 5 travels as the last data byte. The third byte stays FF, so the frame itself
    // goes to the broadcast address.
    entry.box()->setText(QStringLiteral("5"));
    rig.dialogs.answers = {true};
    entry.writeButton()->click();
    QCOMPARE(rig.sent().toHex(' '), hex("5A 5B FF 11 00 05").toHex(' '));
    // After the write the destination's address box takes over the new address, and the entry
    // window closes.
    QCOMPARE(rig.window.destinationStrip().addressBox().text(), QStringLiteral("5"));
    QVERIFY(!rig.window.secondaryWindow().isVisible());
}

void OtherFunctionsMenuTest::captionInfoNeedsAnAddress()
{
    WindowRig rig;
    // Emptied explicitly, so the test does not depend on what the box holds after starting up.
    rig.window.destinationStrip().addressBox().setText(QString());
    rig.menu().clickItem(8);
    QCOMPARE(rig.dialogs.texts(), QStringList{"还没有填写指定地址码，请先在地址框中填写设备地址码！"});
    QCOMPARE(rig.sent(), QByteArray());
    // Drops the first warning, so the next comparison proves that item 6 gives its own.
    rig.dialogs.messages.clear();
    rig.menu().clickItem(6);
    QCOMPARE(rig.dialogs.texts(), QStringList{"还没有填写指定地址码，请先在地址框中填写设备地址码！"});
    QCOMPARE(rig.sent(), QByteArray());
}

void OtherFunctionsMenuTest::helpTopicsByButton()
{
    WindowRig rig;
    rig.window.show();
    auto &form2 = rig.window.secondaryWindow();
    rig.menu().clickItem(devices::kHelpItem);
    QCOMPARE(form2.windowTitle(), QStringLiteral("使用帮助---其他功能"));
    // The topic follows what the main window shows: the same button gives the large scrolling text
    // first and the scroll parameters once those are open.
    rig.window.findChild<QPushButton *>("Command4")->click();
    QCOMPARE(form2.windowTitle(), QStringLiteral("使用帮助---滚动—大号字"));
    rig.window.openScrollParameters();
    rig.window.findChild<QPushButton *>("Command4")->click();
    QCOMPARE(form2.windowTitle(), QStringLiteral("使用帮助---设置滚动参数"));
}

// Compares no pixels: it passes if the window can be drawn and saved. The PNG in the temp folder
// is for viewing, with item 8 highlighted and item 19 as the last operation, and each run writes
// to the same name.
void OtherFunctionsMenuTest::picture()
{
    WindowRig rig;
    rig.window.show();
    rig.menu().toggle();
    rig.menu().hoverItem(8);
    rig.menu().clickItem(19);
    QVERIFY(rig.window.grab().save(QDir::temp().filePath("captionpub-other-functions.png")));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(OtherFunctionsMenuTest)
#include "test_other_functions_menu.moc"
