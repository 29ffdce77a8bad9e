// The factory-reset view and the address-entry view of the secondary window,
// driven like the operator does, against virtual devices in the same process.

#include "support/sim_line.h"

#include "devices/widgets/address_entry_view.h"
#include "devices/widgets/factory_reset_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using testing::SimLine;

namespace {

// A baud code is a position in the list of eight rates, from 0 for 1200 to 7 for 115200, so a
// device made without one listens at 115200.
sim::DeviceConfig device(quint8 address, int baudCode = 7)
{
    sim::DeviceConfig d;
    d.address = address;
    d.baudCode = baudCode;
    return d;
}

// Holds one simulated line with both views on it and notes what the views report back. The
// callbacks capture this, so an object has to stay where it was built and must not be copied or
// moved.
struct Views {
    explicit Views(const QList<sim::DeviceConfig> &devices) : line(devices)
    {
        host.setBusy = [this](bool busy) { busyChanges << busy; };
        reset.setOnClose([this] { ++resetClosed; });
        // Both values come in one call, so baudIndex still at -1 means that statusText was not set
        // either.
        reset.setOnBaudChanged([this](const QString &status, int index) {
            statusText = status;
            baudIndex = index;
        });
        entry.setOnClose([this] { ++entryClosed; });
        entry.setOnAddressWritten([this](const QString &text) { addressBox = text; });
    }

    // Searches the view's children by type and object name, and gives null when either does not
    // fit. The names are therefore part of what these tests hold fixed.
    template <typename T> T *find(QWidget &view, const char *name)
    {
        T *w = view.findChild<T *>(QString::fromLatin1(name));
        return w;
    }

    // The order of the members matters: reset and entry take line.ctx and host when they are
    // built, so those two must come first. Destruction runs the other way round, so the views go
    // before what they refer to.
    SimLine line;
    widgets::PanelHost host;
    devices::FactoryResetView reset{line.ctx, host};
    devices::AddressEntryView entry{line.ctx, host};
    QList<bool> busyChanges;
    int resetClosed = 0;
    int entryClosed = 0;
    QString statusText;
    // No list position is negative, so -1 stands for "no change reported".
    int baudIndex = -1;
    QString addressBox;
};

} // namespace

// Dialogs are answered from line.dialogs.answers, which must be filled before the click that asks.
// click() returns once the whole operation is over, so the results can be checked straight after
// it.
class MaintenanceViewsTest : public QObject {
    Q_OBJECT
private slots:
    void resetViewOpens();
    void tickingTheBaudBoxEnablesTheList();
    void nothingTickedStaysOpen();
    void deletionCarriedOut();
    void baudChangeReported();
    void leaveSendsNothing();
    void reopeningStartsAfresh();

    void entryValidation_data();
    void entryValidation();
    void addressWritten();
    void questionDeclinedClosesAllTheSame();
};

void MaintenanceViewsTest::resetViewOpens()
{
    Views v({});
    QCOMPARE(v.reset.objectName(), QStringLiteral("Frame1"));
    QCOMPARE(v.reset.title(), QStringLiteral("请选择恢复出厂选项"));
    auto *check0 = v.find<QCheckBox>(v.reset, "Check1_0");
    auto *check1 = v.find<QCheckBox>(v.reset, "Check1_1");
    auto *list = v.find<QComboBox>(v.reset, "Combo1");
    auto *label = v.find<QLabel>(v.reset, "Label5");
    // Checked together before use, because find() gives null for a wrong name or type.
    QVERIFY(check0 && check1 && list && label);
    QCOMPARE(check0->text(), QStringLiteral("删除所有连接设备的开机字幕"));
    QCOMPARE(check1->text(), QStringLiteral("修改所有连接设备的通信波特率为："));
    QVERIFY(!check0->isChecked());
    QVERIFY(!check1->isChecked());
    QCOMPARE(list->count(), 8);
    QCOMPARE(list->itemText(0), QStringLiteral("1200"));
    QCOMPARE(list->itemText(7), QStringLiteral("115200"));
    // Position 2 is 4800, the rate the label shows with a leading space. The list stays disabled
    // until the baud box is ticked.
    QCOMPARE(list->currentIndex(), 2);
    QVERIFY(!list->isEnabled());
    QCOMPARE(label->text(), QStringLiteral(" 4800BPS"));
    QCOMPARE(v.find<QPushButton>(v.reset, "Command2_0")->text(), QStringLiteral("退出"));
    QCOMPARE(v.find<QPushButton>(v.reset, "Command2_1")->text(), QStringLiteral("确定"));
}

void MaintenanceViewsTest::tickingTheBaudBoxEnablesTheList()
{
    Views v({});
    // A real mouse click at a point near the left edge, which has to land in the part of the box
    // that takes clicks. The click() calls further down would work wherever the box reacts.
    QTest::mouseClick(v.reset.baudBox(), Qt::LeftButton, {}, QPoint(5, v.reset.baudBox()->height() / 2));
    QVERIFY(v.reset.rateList()->isEnabled());
    v.reset.rateList()->setCurrentIndex(3);
    QCOMPARE(v.reset.rateLabel()->text(), QStringLiteral(" 9600BPS"));
    v.reset.baudBox()->click();
    QVERIFY(!v.reset.rateList()->isEnabled());
    // The deletion box changes nothing else.
    v.reset.deleteBox()->click();
    QVERIFY(!v.reset.rateList()->isEnabled());
}

// A device is on the line, so the empty list of writes means that nothing was sent and not that
// nobody was there to receive it.
void MaintenanceViewsTest::nothingTickedStaysOpen()
{
    Views v({device(1)});
    v.find<QPushButton>(v.reset, "Command2_1")->click();
    QCOMPARE(v.line.dialogs.texts(), QStringList{QStringLiteral("还没有选择项，至少得选择一项！")});
    QCOMPARE(v.resetClosed, 0);
    QVERIFY(v.line.writes().isEmpty());
}

void MaintenanceViewsTest::deletionCarriedOut()
{
    Views v({device(1)});
    // One "yes" for the one question asked before the devices are changed.
    v.line.dialogs.answers = {true};
    v.reset.deleteBox()->click();
    v.find<QPushButton>(v.reset, "Command2_1")->click();
    // An entry is the rate in use at the time followed by the bytes in hex, so this also shows
    // that the command went out once, at 115200.
    QCOMPARE(v.line.writes(), QStringList{"115200 5A 5B FF 15 06 00"});
    QCOMPARE(v.resetClosed, 1);
    QCOMPARE(v.baudIndex, -1);
    // Busy goes on once and off once; a missing false would leave the host marked busy after the
    // work was done.
    QCOMPARE(v.busyChanges, (QList<bool>{true, false}));
}

void MaintenanceViewsTest::baudChangeReported()
{
    // The device starts at code 0, which is 1200, and is to end at code 4, which is 19200. The two
    // differ, so its state shows whether the command reached it.
    Views v({device(1, 0)});
    v.line.dialogs.answers = {true};
    v.reset.baudBox()->click();
    v.reset.rateList()->setCurrentIndex(4);
    v.find<QPushButton>(v.reset, "Command2_1")->click();
    // Eight writes, as many as the list has rates. One of them has to go out at 1200, where this
    // device listens, for its code to change.
    QCOMPARE(v.line.writes().size(), 8);
    QCOMPARE(v.line.device(0).state().baudCode, 4);
    QCOMPARE(v.baudIndex, 4);
    QCOMPARE(v.statusText, QStringLiteral("  串 口：COM1\r\n\r\n  波特率：19200BPS"));
    QCOMPARE(v.resetClosed, 1);
}

void MaintenanceViewsTest::leaveSendsNothing()
{
    Views v({device(1)});
    // The deletion is ticked first, so leaving has something to drop: the view closes without
    // asking and without sending it.
    v.reset.deleteBox()->click();
    v.find<QPushButton>(v.reset, "Command2_0")->click();
    QCOMPARE(v.resetClosed, 1);
    QVERIFY(v.line.dialogs.questions.isEmpty());
    QVERIFY(v.line.writes().isEmpty());
}

void MaintenanceViewsTest::reopeningStartsAfresh()
{
    Views v({});
    v.reset.deleteBox()->click();
    v.reset.baudBox()->click();
    // Position 6 is away from the starting position 2, so the checks below show that open() puts
    // back the ticks, the list and the label together.
    v.reset.rateList()->setCurrentIndex(6);
    v.reset.open();
    QVERIFY(!v.reset.deleteBox()->isChecked());
    QVERIFY(!v.reset.baudBox()->isChecked());
    QVERIFY(!v.reset.rateList()->isEnabled());
    QCOMPARE(v.reset.rateList()->currentIndex(), 2);
    QCOMPARE(v.reset.rateLabel()->text(), QStringLiteral(" 4800BPS"));
}

// A number from 0 to 62 stays as typed; the other rows go back to 0 with one message. 63 is the
// first value too large, and 1e20 counts as a number that is too large although it would not fit
// an int. A negative number gets the same message as a letter.
void MaintenanceViewsTest::entryValidation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("12") << "12" << "12" << QStringList{};
    QTest::newRow("63") << "63" << "0" << QStringList{"数值不能大于62"};
    QTest::newRow("1e20") << "1e20" << "0" << QStringList{"数值不能大于62"};
    QTest::newRow("-3") << "-3" << "0" << QStringList{"数值必须为0-62的十进制数"};
    QTest::newRow("x") << "x" << "0" << QStringList{"数值必须为0-62的十进制数"};
}

void MaintenanceViewsTest::entryValidation()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QStringList, messages);
    Views v({});
    auto *text = v.find<QLineEdit>(v.entry, "Text1");
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("0"));
    QCOMPARE(text->alignment(), Qt::AlignCenter);
    // setText() raises textChanged, so the validation has run by the time it returns. Putting 0
    // back changes the text once more, and the single expected message shows that this second
    // change brings up no other.
    text->setText(typed);
    QCOMPARE(text->text(), box);
    QCOMPARE(v.line.dialogs.texts(), messages);
    for (const testing::Message &m : v.line.dialogs.messages) {
        QCOMPARE(m.title, QStringLiteral("错误"));
        QCOMPARE(m.icon, platform::MessageIcon::Error);
    }
}

// Follows one address from the box to the device: 5 is typed, the command carries 05, and the
// device ends at 5 x 4 + 0 = 20. By the rule in the note, its four channels would take 20 to 23.
void MaintenanceViewsTest::addressWritten()
{
    Views v({device(9)});
    QCOMPARE(v.entry.note()->text(), QStringLiteral("注意: 这个操作将自动分配4路地址码，分别为：\r\n\r\n"
                                                    "   （输入框的数值 X 4）+ 通道号（0~3）"));
    QCOMPARE(v.find<QLabel>(v.entry, "Label3")->text(), QStringLiteral("输入十进制0-62地址码："));
    auto *write = v.find<QPushButton>(v.entry, "Command1");
    QCOMPARE(write->text(), QStringLiteral("写入地址"));
    QVERIFY(write->isDefault());
    // The device starts at address 9, so finding 20 afterwards cannot be its old state.
    v.entry.box()->setText(QStringLiteral("5"));
    v.line.dialogs.answers = {true};
    write->click();
    QCOMPARE(v.line.writes(), QStringList{"115200 5A 5B FF 11 00 05"});
    QCOMPARE(v.line.device(0).state().address, quint8(20));
    QCOMPARE(v.addressBox, QStringLiteral("5"));
    QCOMPARE(v.entryClosed, 1);
}

// A "no" stops the write and the report of a new address, yet the view closes just as it does
// after a "yes".
void MaintenanceViewsTest::questionDeclinedClosesAllTheSame()
{
    Views v({device(9)});
    v.entry.box()->setText(QStringLiteral("5"));
    v.line.dialogs.answers = {false};
    v.entry.writeButton()->click();
    QVERIFY(v.line.writes().isEmpty());
    QVERIFY(v.addressBox.isEmpty());
    QCOMPARE(v.entryClosed, 1);
}

QTEST_MAIN(MaintenanceViewsTest)
#include "test_maintenance_views.moc"
