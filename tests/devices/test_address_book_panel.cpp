/*
 * Drives the address book panel with simulated clicks, keystrokes and pastes, then checks what the
 * operator would see and which bytes reach disk. PanelRig writes the starting data and tick files
 * into a temporary folder before it builds, loads and shows the panel, because the panel reads
 * them while loading. Each test then acts through the child widgets and reads the outcome back
 * from the list rows, the caption, the recorded dialogs and the two files. Dialog answers are
 * scripted before the click that raises the question. Two load tests build the panel straight on a
 * LinkRig, since they need the value that load() returns.
 */
#include "devices/address_book_files.h"
#include "devices/widgets/address_book_panel.h"
#include "support/link_rig.h"
#include "widgets/twips.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include "support/files.h"

#include <QtTest>

using namespace devices;
using namespace testing;

namespace {

// Looks the widget up by object name and type, at any depth. A miss ends the whole run through
// qFatal, so callers can use the result without a null check.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("missing %s", name);
    return c;
}

// The text must match exactly, and the first match wins. No return follows the loop because qFatal
// does not come back.
QLabel *labelWithText(QWidget &w, const QString &text)
{
    for (QLabel *label : w.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    qFatal("no label %s", qPrintable(text));
}

// data.txt of three entries: 3 一楼大厅, 7 二楼演播室, 9 七号机房.
const QByteArray kThreeEntries = QByteArray("3\r\n") + hex("D2 BB C2 A5 B4 F3 CC FC") + "\r\n7\r\n"
                                 + hex("B6 FE C2 A5 D1 DD B2 A5 CA D2") + "\r\n9\r\n"
                                 + hex("C6 DF BA C5 BB FA B7 BF") + "\r\n";

// The panel on a temporary program folder, shown, so clicks land on rows.
struct PanelRig {
    // Declared before panel, so it is destroyed after it: the panel is built on this rig's dialogs
    // and settings.
    LinkRig rig;
    QString program() const { return rig.dir.path(); }
    std::unique_ptr<AddressBookPanel> panel;

    // Null data means that no data file is written, while an empty but non-null array would write
    // an empty one. The ticks need a marker text instead, so that a test can still ask for an
    // empty tick file.
    explicit PanelRig(const QByteArray &data = QByteArray(), const QByteArray &ticks = "<none>")
    {
        if (!data.isNull())
            writeBytes(program(), "data.txt", data);
        if (ticks != "<none>")
            writeBytes(rig.settings.folder(), "Lv1Checked.TXT", ticks);
        make(program());
    }
    // Calling this again acts as a program restart: the panel is replaced and loads afresh, while
    // the folder, settings and recorded dialogs of the rig carry over. It can also point the new
    // panel at another folder.
    void make(const QString &programFolder)
    {
        panel = std::make_unique<AddressBookPanel>(rig.dialogs, rig.settings, programFolder);
        panel->load();
        panel->show();
        // Row rectangles and mouse positions depend on the finished layout, so nothing may be
        // clicked before the window is exposed.
        if (!QTest::qWaitForWindowExposed(panel.get()))
            qFatal("panel not shown");
    }

    QTreeWidget *list() { return child<QTreeWidget>(*panel, "ListView1"); }
    QLineEdit *addressBox() { return child<QLineEdit>(*panel, "Text8_0"); }
    QLineEdit *noteBox() { return child<QLineEdit>(*panel, "Text8_1"); }
    void press(const char *name) { QTest::mouseClick(child<QPushButton>(*panel, name), Qt::LeftButton); }

    // The rectangle is in viewport coordinates, which is why the mouse events go to
    // list()->viewport() and not to the list itself.
    QPoint rowCentre(int row) { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
    void clickRow(int row) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }
    // The row centre is worked out afresh for the release, after the press has been handled.
    void rightClickRow(int row)
    {
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, rowCentre(row));
        QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, rowCentre(row));
    }
    // A click on the row's check box, where the operator ticks it.
    void tickRow(int row)
    {
        // The check box is not a widget of its own, so its place has to be asked from the style.
        // The option describes the cell as the list would draw it: without HasCheckIndicator the
        // style would reserve no box, and the rectangle must be that of column 0, where the tick
        // lives.
        QTreeWidget *l = list();
        QStyleOptionViewItem option;
        option.initFrom(l);
        option.rect = l->visualRect(l->model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = l->topLevelItem(row)->text(0);
        const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, l);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Replaces the address box's text at once, as a paste does.
    void pasteAddress(const QString &text)
    {
        // Inserting over a selection replaces it in one edit, so the panel sees only the final
        // text. With an empty string this just deletes the old text.
        addressBox()->selectAll();
        addressBox()->insert(text);
    }
    // Each key is a separate edit, so the panel's check sees every intermediate text: "123"
    // arrives as 1, 12, 123. Clearing first also sends it an empty text.
    void typeAddress(const QString &text)
    {
        addressBox()->clear();
        QTest::keyClicks(addressBox(), text);
    }

    // "address|description|tick" per row, as the list shows them.
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list()->topLevelItem(i);
            out << QStringLiteral("%1|%2|%3")
                       .arg(item->text(0), item->text(1), item->checkState(0) == Qt::Checked ? "1" : "0");
        }
        return out;
    }
    // Entries read "message title|text", so a dialog without a title shows as "message |text".
    // Comparing the whole list also proves that no extra dialog appeared.
    QStringList messages() const { return rig.trace.matching(QStringLiteral("message")); }
    QByteArray data() const { return fileBytes(program(), "data.txt"); }
    // One character per entry in list order, 1 for ticked and 0 for not. A file that does not
    // exist reads back as "<missing>".
    QByteArray ticks() const { return fileBytes(rig.settings.folder(), "Lv1Checked.TXT"); }
};

// What rows() gives for kThreeEntries when no tick file was written: everything unticked.
const QStringList kThreeRows{QStringLiteral("3|一楼大厅|0"), QStringLiteral("7|二楼演播室|0"),
                             QStringLiteral("9|七号机房|0")};

} // namespace

// Every test builds its own rig, so none relies on what another left behind and they can run
// singly. addressBoxCheck_data() only feeds rows to addressBoxCheck().
class AddressBookPanelTest : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void everythingFitsInTheFrame();
    void clickShowsTheRow();
    void addressBoxCheck_data();
    void addressBoxCheck();
    void typing1234();
    void descriptionChangeChecksTheAddress();
    void addingAnExistingAddress();
    void add0012();
    void add007();
    void untouchedDescriptionAddsNone();
    void add255Refused();
    void addedEntryIsSavedAtTheEnd();
    void changeSameAddress();
    void changeToAnExistingAddress();
    void changeWithoutSelection();
    void deleteSecondOfThree();
    void deleteAnsweredNo();
    void tickSavesTicks();
    void loadReportsSkippedEntriesOnce();
    void loadWithoutDataFile();
    void unwritableProgramFolder();
    void unwritableSettingsFolder();
    void publicDuplicateCheck();
    void queueEntries();
    void buttonsCallBack();
    void modelLDisablesTheNoteLabel();
};

void AddressBookPanelTest::controls()
{
    PanelRig r;
    AddressBookPanel &panel = *r.panel;
    QCOMPARE(panel.objectName(), QStringLiteral("Frame13"));
    // The expected sizes go through the same twips conversion as the widgets library offers, so
    // the check does not hard-code pixels.
    QCOMPARE(panel.size(), QSize(widgets::twips(7200), widgets::twips(2240)));
    QCOMPARE(panel.title(), QString());   // no data file: no caption
    QTreeWidget *list = r.list();
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("地址码"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("设备地址说明"));
    QCOMPARE(list->columnWidth(0), widgets::twips(784));
    QCOMPARE(list->columnWidth(1), widgets::twips(5900));
    QCOMPARE(r.addressBox()->text(), QStringLiteral("0"));
    // The mask drops the vertical part of the alignment, which is not under test.
    QCOMPARE(r.addressBox()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // A hint, not a text: nothing the operator would have to delete.
    QCOMPARE(r.noteBox()->text(), QString());
    QCOMPARE(r.noteBox()->placeholderText(), QStringLiteral("例如：一号楼大厅东侧电视墙"));
    QCOMPARE(child<QPushButton>(panel, "Command19")->text(), QStringLiteral("添加"));
    QCOMPARE(child<QPushButton>(panel, "Command22")->text(), QStringLiteral("修改"));
    QCOMPARE(child<QPushButton>(panel, "Command23")->text(), QStringLiteral("帮助"));
    QCOMPARE(child<QPushButton>(panel, "Command28")->text(), QStringLiteral("扫描连接的设备"));
    QVERIFY(labelWithText(panel, QStringLiteral("地址码")));
    QVERIFY(labelWithText(panel, QStringLiteral("地址说明"))->isEnabled());
    QVERIFY(r.messages().isEmpty());
}

void AddressBookPanelTest::everythingFitsInTheFrame()
{
    // Four entries give the list more rows than the two that must be visible, and the click below
    // fills both boxes, so the layout is judged with real content.
    PanelRig r(kThreeEntries + "12\r\n" + hex("CE C4 B1 BE") + "\r\n", "1001");
    AddressBookPanel &panel = *r.panel;
    r.clickRow(1);
    // The picture is only for looking at. The result of save() is not checked, so a folder that
    // cannot be written does not fail the test.
    panel.grab().save(QStringLiteral("/tmp/devices_address_book_panel.png"));

    // Inside the frame, below its caption, and clear of each other.
    const QRect inside = panel.contentsRect();
    // Only direct, visible children are taken, because their geometry is in the same coordinates
    // as contentsRect().
    QList<QWidget *> children;
    for (QObject *o : panel.children()) {
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible())
            children << w;
    }
    // The list, two boxes, four buttons and two labels that controls() looks up make nine. A fixed
    // count also keeps the loops below from passing on an empty list.
    QCOMPARE(children.size(), 9);
    for (QWidget *w : children) {
        QVERIFY2(inside.contains(w->geometry()), qPrintable(w->objectName()));
        for (QWidget *other : children) {
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + " " + other->objectName()));
        }
    }
    // No text is cut.
    for (QLabel *label : panel.findChildren<QLabel *>())
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
    // (A button's size hint has a minimum width of its own; its text is what must fit.)
    for (QPushButton *b : panel.findChildren<QPushButton *>())
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 12 <= b->width(), qPrintable(b->text()));
    // Two pixels of shortfall are tolerated here.
    QVERIFY(r.addressBox()->sizeHint().height() <= r.addressBox()->height() + 2);
    // Both columns and at least two rows show in the list.
    QTreeWidget *list = r.list();
    // Wider columns than the viewport would bring up a horizontal scroll bar.
    QVERIFY(list->columnWidth(0) + list->columnWidth(1) <= list->viewport()->width());
    QVERIFY(list->visualItemRect(list->topLevelItem(1)).bottom() < list->viewport()->height());
    QCOMPARE(panel.title(), QStringLiteral("设备地址队列 -- 共有4条设备地址记录"));
}

void AddressBookPanelTest::clickShowsTheRow()
{
    PanelRig r(kThreeEntries);
    r.clickRow(2);
    QCOMPARE(r.panel->selectedRow(), 2);
    QCOMPARE(r.addressBox()->text(), QStringLiteral("9"));
    QCOMPARE(r.noteBox()->text(), QStringLiteral("七号机房"));
    QVERIFY(r.messages().isEmpty());
}

// The box starts at "0" and goes back to "0" after a refusal, so the third column tells a refused
// text from one that was kept.
void AddressBookPanelTest::addressBoxCheck_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QString>("box");
    const QString notNumber = QStringLiteral("地址码必须为0-254的十进制数");
    QTest::newRow("abc") << "abc" << notNumber << "0";
    QTest::newRow("-3") << "-3" << notNumber << "0";
    QTest::newRow("2.5") << "2.5" << notNumber << "0";
    QTest::newRow("256") << "256" << "地址码不能大于255" << "0";
    // The box itself lets 255 through; only the add turns it down, as add255Refused() shows.
    QTest::newRow("255") << "255" << "" << "255";
    // An empty box must be accepted, or the operator could not clear it to type a new address.
    QTest::newRow("empty") << "" << "" << "";
}

void AddressBookPanelTest::addressBoxCheck()
{
    QFETCH(QString, pasted);
    QFETCH(QString, message);
    QFETCH(QString, box);
    PanelRig r(kThreeEntries);
    r.pasteAddress(pasted);
    // Exactly one message is expected, so putting "0" back into the box must not set off a second
    // one.
    QCOMPARE(r.messages(), message.isEmpty() ? QStringList() : QStringList{"message 错误|" + message});
    if (!message.isEmpty())
        QCOMPARE(r.rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QCOMPARE(r.addressBox()->text(), box);
    QCOMPARE(r.noteBox()->text(), QString());   // left alone
}

// 1, 12 and 123 are all within range, so the first three keys pass in silence. The fourth makes
// 1234, which is over 255, and the box falls back to "0".
void AddressBookPanelTest::typing1234()
{
    PanelRig r;
    r.typeAddress(QStringLiteral("123"));
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.addressBox()->text(), QStringLiteral("123"));
    QTest::keyClick(r.addressBox(), Qt::Key_4);
    QCOMPARE(r.messages(), QStringList{"message 错误|地址码不能大于255"});
    QCOMPARE(r.addressBox()->text(), QStringLiteral("0"));
}

void AddressBookPanelTest::descriptionChangeChecksTheAddress()
{
    PanelRig r;
    {
        // Blocking the signals lets the bad text stay in the box unchecked. The block ends with
        // this scope, so the reset that follows is seen as usual.
        const QSignalBlocker quiet(r.addressBox());
        r.addressBox()->setText(QStringLiteral("abc"));
    }
    // One key in the description box is enough to have the address checked again.
    QTest::keyClicks(r.noteBox(), QStringLiteral("x"));
    QCOMPARE(r.messages(), QStringList{"message 错误|地址码必须为0-254的十进制数"});
    QCOMPARE(r.addressBox()->text(), QStringLiteral("0"));
}

// The refused add moves the selection from row 0 to row 1, the entry that already holds 7, and
// leaves the list, file and caption as they were.
void AddressBookPanelTest::addingAnExistingAddress()
{
    PanelRig r(kThreeEntries);
    r.clickRow(0);
    r.pasteAddress(QStringLiteral("7"));
    r.press("Command19");
    QCOMPARE(r.messages(), QStringList{"message |地址码已存在，不能重复！"});
    QCOMPARE(r.rig.dialogs.messages.first().icon, platform::MessageIcon::None);
    QCOMPARE(r.panel->selectedRow(), 1);
    QCOMPARE(r.rows(), kThreeRows);
    QCOMPARE(r.data(), kThreeEntries);   // not written
    QCOMPARE(r.panel->title(), QStringLiteral("设备地址队列 -- 共有3条设备地址记录"));
}

void AddressBookPanelTest::add0012()
{
    PanelRig r(kThreeEntries);
    // The value of the four typed characters is 12, so the range check has nothing to say. After
    // the add the box holds the first three, "001", and the new entry has address 1.
    r.typeAddress(QStringLiteral("0012"));
    QVERIFY(r.messages().isEmpty());
    r.noteBox()->setText(QStringLiteral("文本"));
    r.press("Command19");
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.addressBox()->text(), QStringLiteral("001"));
    QCOMPARE(r.rows().last(), QStringLiteral("1|文本|0"));
    QCOMPARE(r.data(), kThreeEntries + "1\r\n" + hex("CE C4 B1 BE") + "\r\n");
    // The caption after an add is worded differently from the one after a load, so the two must
    // not share one expected text.
    QCOMPARE(r.panel->title(), QStringLiteral("设备地址队列 -- 共有4条记录"));
    // The boxes are not cleared after an add.
    QCOMPARE(r.noteBox()->text(), QStringLiteral("文本"));
}

void AddressBookPanelTest::add007()
{
    PanelRig r;
    r.typeAddress(QStringLiteral("007"));
    r.noteBox()->setText(QString());
    r.press("Command19");
    QCOMPARE(r.rows(), QStringList{"7||0"});
    // An empty description still takes its own line. Without it, the address of the next entry
    // would be read as this one's description.
    QCOMPARE(r.data(), QByteArray("7\r\n\r\n"));
    QCOMPARE(r.ticks(), QByteArray("<missing>"));   // an add writes the data file only
    QCOMPARE(r.panel->title(), QStringLiteral("设备地址队列 -- 共有1条记录"));
}

void AddressBookPanelTest::untouchedDescriptionAddsNone()
{
    // The hint in the empty description box is not a description.
    PanelRig r;
    r.typeAddress(QStringLiteral("7"));
    r.press("Command19");
    QCOMPARE(r.rows(), QStringList{"7||0"});
    QCOMPARE(r.data(), QByteArray("7\r\n\r\n"));
    QCOMPARE(r.noteBox()->text(), QString());
    // Choosing an entry without a description leaves the box empty, hint shown.
    r.noteBox()->setText(QStringLiteral("文本"));
    // The text put in the box just before makes this meaningful: selecting the row has to
    // overwrite it with the entry's empty description.
    r.clickRow(0);
    QCOMPARE(r.noteBox()->text(), QString());
    QCOMPARE(r.noteBox()->placeholderText(), devices::kDescriptionHint);
}

// Two limits apply: up to 255 while the box is edited, up to 254 when the entry is added. The
// second refusal carries an error title but no error icon.
void AddressBookPanelTest::add255Refused()
{
    PanelRig r(kThreeEntries);
    r.typeAddress(QStringLiteral("255"));
    QVERIFY(r.messages().isEmpty());
    r.press("Command19");
    QCOMPARE(r.messages(), QStringList{"message 错误|地址码不能大于254"});
    QCOMPARE(r.rig.dialogs.messages.first().icon, platform::MessageIcon::None);
    QCOMPARE(r.rows(), kThreeRows);
    QCOMPARE(r.data(), kThreeEntries);
}

void AddressBookPanelTest::addedEntryIsSavedAtTheEnd()
{
    PanelRig r(kThreeEntries, "101");
    r.clickRow(1);
    r.pasteAddress(QStringLiteral("5"));
    // An add keeps 30 characters of the description: 34 go in, and the box, the row and the file
    // all end up with 30. Each is two bytes in the file, D6 D0, so the limit counts characters and
    // not bytes.
    r.noteBox()->setText(QString(34, QChar(0x4E2D)));
    r.press("Command19");
    QCOMPARE(r.noteBox()->text(), QString(30, QChar(0x4E2D)));
    QCOMPARE(r.rows().size(), 4);
    // The new row comes last although 5 would sort between 3 and 7, as the list keeps the order of
    // entry. It starts unticked.
    QCOMPARE(r.rows().last(), QStringLiteral("5|%1|0").arg(QString(30, QChar(0x4E2D))));
    QCOMPARE(r.panel->selectedRow(), 1);   // the selection stays
    QByteArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty += hex("D6 D0");
    QCOMPARE(r.data(), kThreeEntries + "5\r\n" + thirty + "\r\n");
}

void AddressBookPanelTest::changeSameAddress()
{
    PanelRig r(kThreeEntries, "010");
    r.clickRow(1);
    // A change allows 60 characters where an add allows 30, so 61 are needed to see the cut.
    r.noteBox()->setText(QString(61, QChar(0x4E2D)));
    r.press("Command22");
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.noteBox()->text(), QString(60, QChar(0x4E2D)));
    // The address stays 7, which must not count as a duplicate of itself, and the row keeps its
    // place and its tick.
    QCOMPARE(r.rows().at(1), QStringLiteral("7|%1|1").arg(QString(60, QChar(0x4E2D))));
    QCOMPARE(r.panel->selectedRow(), 1);
    // A change has a caption of its own, without the leading part used after a load or an add.
    QCOMPARE(r.panel->title(), QStringLiteral("共有3条记录"));
    QByteArray sixty;
    for (int i = 0; i < 60; ++i)
        sixty += hex("D6 D0");
    QCOMPARE(r.data(), QByteArray("3\r\n") + hex("D2 BB C2 A5 B4 F3 CC FC") + "\r\n7\r\n" + sixty
                           + "\r\n9\r\n" + hex("C6 DF BA C5 BB FA B7 BF") + "\r\n");
}

// Moving entry 7 to address 9 is refused in the same way as an add: the selection jumps to row 2,
// which holds 9, and nothing is written.
void AddressBookPanelTest::changeToAnExistingAddress()
{
    PanelRig r(kThreeEntries);
    r.clickRow(1);
    r.pasteAddress(QStringLiteral("9"));
    r.press("Command22");
    QCOMPARE(r.messages(), QStringList{"message |地址码已存在，不能重复！"});
    QCOMPARE(r.panel->selectedRow(), 2);
    QCOMPARE(r.rows(), kThreeRows);
    QCOMPARE(r.data(), kThreeEntries);
}

// With no row selected a change does nothing at all: no message, no new row and no new caption.
void AddressBookPanelTest::changeWithoutSelection()
{
    PanelRig r(kThreeEntries);
    r.pasteAddress(QStringLiteral("12"));
    r.press("Command22");
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.rows(), kThreeRows);
    QCOMPARE(r.panel->title(), QStringLiteral("设备地址队列 -- 共有3条设备地址记录"));
}

void AddressBookPanelTest::deleteSecondOfThree()
{
    PanelRig r(kThreeEntries, "101");
    // One scripted yes for the one question that follows. With no answer left, the dialog counts
    // as answered No.
    r.rig.dialogs.answers = {true};
    r.clickRow(1);
    r.rightClickRow(1);
    QCOMPARE(r.rig.trace.matching(QStringLiteral("question")),
             QStringList{"question |真的要删除地址为 7 的记录吗？"});
    QCOMPARE(r.rows(), (QStringList{"3|一楼大厅|1", "9|七号机房|1"}));
    // The tick of the deleted row goes with it: "101" loses its middle character and becomes "11".
    // Dropping the last character instead would leave "10" and untick entry 9.
    QCOMPARE(r.ticks(), QByteArray("11"));
    QCOMPARE(r.data(), QByteArray("3\r\n") + hex("D2 BB C2 A5 B4 F3 CC FC") + "\r\n9\r\n"
                           + hex("C6 DF BA C5 BB FA B7 BF") + "\r\n");
    // The caption counts what is left.
    QCOMPARE(r.panel->title(), QStringLiteral("设备地址队列 -- 共有2条记录"));
    QCOMPARE(r.panel->selectedRow(), -1);
    QVERIFY(r.messages().isEmpty());

    // A restart finds both remaining entries ticked.
    r.make(r.program());
    QCOMPARE(r.rows(), (QStringList{"3|一楼大厅|1", "9|七号机房|1"}));
}

void AddressBookPanelTest::deleteAnsweredNo()
{
    PanelRig r(kThreeEntries, "101");
    r.rightClickRow(2);   // the right button selects the row it falls on
    QCOMPARE(r.rig.dialogs.questions, QStringList{"真的要删除地址为 9 的记录吗？"});
    // No answer scripted: the default, No.
    QCOMPARE(r.rows().size(), 3);
    QCOMPARE(r.data(), kThreeEntries);
    QCOMPARE(r.ticks(), QByteArray("101"));

    // Nothing selected: nothing asked.
    PanelRig none("3\r\na\r\n");
    QTest::mouseClick(none.list()->viewport(), Qt::RightButton, {},
                      QPoint(5, none.list()->viewport()->height() - 3));
    QVERIFY(none.rig.dialogs.questions.isEmpty());
}

void AddressBookPanelTest::tickSavesTicks()
{
    PanelRig r(kThreeEntries, "100");
    r.tickRow(1);
    QCOMPARE(r.rows().at(1), QStringLiteral("7|二楼演播室|1"));
    // The tick file is rewritten as soon as the box is clicked; there is no separate save step.
    QCOMPARE(r.ticks(), QByteArray("110"));
    QVERIFY(r.panel->book().at(1).ticked);
    // Changing the item directly, without a mouse click, is saved as well, so saving follows the
    // change of the item and not the click.
    r.list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(r.ticks(), QByteArray("010"));
    QCOMPARE(r.data(), kThreeEntries);   // the data file has no ticks
}

void AddressBookPanelTest::loadReportsSkippedEntriesOnce()
{
    LinkRig rig;
    // The lines pair up as 5/five, abc/bad, 5/again, 300/large and 7 with no description. Three
    // pairs are dropped: abc is no number, the second 5 repeats an address and 300 is out of
    // range. The upper-case file name and the bare line feeds are both accepted.
    writeBytes(rig.dir.path(), "DATA.TXT", "5\nfive\nabc\nbad\n5\nagain\n300\nlarge\n7\n");
    // These ticks are matched to the five pairs as they stand in the file, before any are dropped.
    // Positions 1 and 5 belong to addresses 5 and 7, so both stay ticked; matching after the drop
    // would give 7 the second character, 0.
    writeBytes(rig.settings.folder(), "Lv1Checked.TXT", "10101");
    AddressBookPanel panel(rig.dialogs, rig.settings, rig.dir.path());
    QCOMPARE(panel.load(), 3);
    QCOMPARE(rig.trace.matching(QStringLiteral("message")),
             QStringList{"message 错误|" + SkippedEntriesText(3)});
    QCOMPARE(panel.book().entries(),
             (QList<AddressEntry>{{5, QStringLiteral("five"), true}, {7, QString(), true}}));
    // Saved without them, so the ticks keep matching their entries.
    QCOMPARE(fileBytes(rig.dir.path(), "DATA.TXT"), QByteArray("5\r\nfive\r\n7\r\n\r\n"));
    QCOMPARE(fileBytes(rig.settings.folder(), "Lv1Checked.TXT"), QByteArray("11"));
    QCOMPARE(panel.title(), QStringLiteral("设备地址队列 -- 共有2条设备地址记录"));
    // The file as found stays beside it.
    QCOMPARE(fileBytes(rig.dir.path(), "data.txt.bak"),
             QByteArray("5\nfive\nabc\nbad\n5\nagain\n300\nlarge\n7\n"));
}

// A missing data file is a normal first start: load() reports nothing skipped, leftover ticks
// create no entries, and no empty file is made.
void AddressBookPanelTest::loadWithoutDataFile()
{
    LinkRig rig;
    writeBytes(rig.settings.folder(), "Lv1Checked.TXT", "111");
    AddressBookPanel panel(rig.dialogs, rig.settings, rig.dir.path());
    QCOMPARE(panel.load(), 0);
    QVERIFY(panel.book().isEmpty());
    QCOMPARE(panel.title(), QString());
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!QFile::exists(QDir(rig.dir.path()).filePath("data.txt")));
}

void AddressBookPanelTest::unwritableProgramFolder()
{
    // The program folder sits under a regular file, so it can never be made.
    PanelRig r;
    writeBytes(r.program(), "plain", "x");
    const QString folder = QDir(r.program()).filePath("plain/program");
    // The rig's first panel had a usable folder; this one replaces it before anything is added.
    r.make(folder);
    r.pasteAddress(QStringLiteral("4"));
    r.press("Command19");
    QCOMPARE(r.messages(), QStringList{"message 错误|" + DataFileNotSavedText(folder)});
    // The wording is spelled out once here, because the line above only compares the panel's
    // message with the function that supplies it.
    QCOMPARE(r.rig.dialogs.messages.first().text,
             QStringLiteral("无法写入文件夹“%1”，设备地址表（data.txt）未能保存。")
                 .arg(QDir::toNativeSeparators(folder)));
    // The program goes on with the entry.
    QCOMPARE(r.rows(), QStringList{"4||0"});
    r.rig.dialogs.answers = {true};
    r.clickRow(0);
    r.rightClickRow(0);
    // One message from the failed add and one from the failed delete. The entry still leaves the
    // list, as the panel's own state does not wait for the file.
    QCOMPARE(r.messages().size(), 2);
    QVERIFY(r.rows().isEmpty());
}

void AddressBookPanelTest::unwritableSettingsFolder()
{
    // The settings folder is a file.
    PanelRig r(kThreeEntries);
    // The folder has to go first so that a regular file can take its place; after that no tick
    // file can be created there.
    QVERIFY(QDir(r.rig.settings.folder()).removeRecursively());
    writeBytes(r.program(), "savefiles", "not a folder");
    r.list()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    QCOMPARE(r.messages(), QStringList{"message 错误|" + TicksNotSavedText(r.rig.settings.folder())});
    // The tick holds in the book even though it could not be saved.
    QVERIFY(r.panel->book().at(2).ticked);

    // A delete then fails on one of its two files: one message.
    r.rig.dialogs.answers = {true};
    r.clickRow(0);
    r.rightClickRow(0);
    // The count includes the message from the tick above, so the delete adds just one.
    QCOMPARE(r.messages().size(), 2);
    QCOMPARE(r.messages().last(), "message 错误|" + TicksNotSavedText(r.rig.settings.folder()));
    // The data file lies in the program folder and is still written: what remains is the old
    // content from entry 7 onwards.
    QCOMPARE(r.data(), kThreeEntries.mid(kThreeEntries.indexOf("7\r\n")));
}

// PD_ADD returns 0 for a free address and -1 for a taken one, in which case it also shows the
// message and selects the row that holds it. With 0 as second argument every row counts; with -1
// the selected row is left out. The calls build on each other: the refused 9 selects row 2, and
// that is why the next check of 9 passes.
void AddressBookPanelTest::publicDuplicateCheck()
{
    PanelRig r(kThreeEntries);
    QCOMPARE(r.panel->PD_ADD(QStringLiteral("8"), 0), 0);
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.panel->PD_ADD(QStringLiteral("9"), 0), -1);
    QCOMPARE(r.messages(), QStringList{"message |地址码已存在，不能重复！"});
    QCOMPARE(r.panel->selectedRow(), 2);
    // Changing the selected entry: it does not count against itself.
    QCOMPARE(r.panel->PD_ADD(QStringLiteral("9"), -1), 0);
    QCOMPARE(r.panel->PD_ADD(QStringLiteral("3"), -1), -1);
    QCOMPARE(r.panel->selectedRow(), 0);
    QCOMPARE(r.messages().size(), 2);
}

void AddressBookPanelTest::queueEntries()
{
    PanelRig r(kThreeEntries + "100\r\n\r\n", "0011");
    // Only ticked entries are queued, each as three digits, so 9 and 100 give "009" and "100".
    QCOMPARE(devlink::BuildQueueString(r.panel->queueEntries()), QStringLiteral("009100"));
    r.tickRow(0);
    // Entry 3 was ticked last but comes first: the queue follows the list, not the order of
    // ticking.
    QCOMPARE(devlink::BuildQueueString(r.panel->queueEntries()), QStringLiteral("003009100"));
}

// Scanning and help are left to whoever sets these callbacks; the panel only calls them, once per
// click.
void AddressBookPanelTest::buttonsCallBack()
{
    PanelRig r;
    QStringList calls;
    r.panel->setOnScan([&calls] { calls << "scan"; });
    r.panel->setOnHelp([&calls] { calls << "help"; });
    r.press("Command28");
    r.press("Command23");
    QCOMPARE(calls, (QStringList{"scan", "help"}));
}

void AddressBookPanelTest::modelLDisablesTheNoteLabel()
{
    PanelRig r;
    QLabel *label = labelWithText(*r.panel, QStringLiteral("地址说明"));
    r.panel->setModelAllowsNote(false);
    QVERIFY(!label->isEnabled());
    // Only the label is greyed out. The description box beside it must stay usable.
    QVERIFY(r.noteBox()->isEnabled());
    r.panel->setModelAllowsNote(true);
    QVERIFY(label->isEnabled());
}

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(AddressBookPanelTest)
#include "test_address_book_panel.moc"
