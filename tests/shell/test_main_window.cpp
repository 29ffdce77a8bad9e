/*
 * Drives the complete main window with fake serial ports, a test clock, recorded dialogs and a
 * temporary folder. Tests build a WindowRig, mostly call startUp(), work widgets found by object
 * name, and then check widgets, stored files, messages and port use. Start-up leaves work in the
 * event queue, above all the port test and the parts built after the first paint, so a check
 * before processEvents() can differ from the same check after it. LayoutFaults judges the geometry
 * of a whole view, and StartWatch records what exists at the first paint.
 */
#include "shell/main_window.h"
#include "shell/destination_strip.h"
#include "widgets/input_blocker.h"
#include "widgets/off_edge_button.h"
#include "widgets/status_overlay.h"
#include "support/link_rig.h"

#include "platform/gbk_codec.h"
#include "platform/text_files.h"

#include "captions/send_mode.h"
#include "devices/display_sets.h"
#include "devices/widgets/other_functions_menu.h"
#include "devices/widgets/address_book_panel.h"
#include "program/startup.h"
#include "settings/settings_store.h"
#include "widgets/popup_list.h"
#include "captions/widgets/caption_panel.h"
#include "pictures/picture_lists.h"
#include "pictures/text_render.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/static_logo_panel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QProgressBar>
#include <QRegularExpression>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace testing;

namespace {
// As a base, LinkRig is built before the window and destroyed after it, so the link, clock,
// dialogs and settings passed by reference stay valid.
struct WindowRig : LinkRig {
    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};
    // Any part of the window, those it builds after its first paint too.
    template <typename T> T *find(const QString &name)
    {
        // Without this a part not built yet would be found as null. It also ends the deferred
        // state, so tests on what exists at the first paint use findChild directly. The two
        // picture panels are not among these parts and stay absent until asked for.
        window.ensureDeferredParts();
        return window.findChild<T *>(name);
    }
};

// A control the operator reads or works: its inner parts (a list's
// viewport, a combo's line edit) are its own business.
bool IsControl(const QWidget *w)
{
    // Editors and lists count through QAbstractScrollArea. Group boxes and plain frames match none
    // of these and are treated as containers.
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
        || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QProgressBar *>(w);
}

// Shown over the rest on purpose: the prompt box.
bool IsIntendedOverlay(const QWidget *w)
{
    return dynamic_cast<const widgets::StatusOverlay *>(w) != nullptr;
}

// Gives the widget's rectangle in window coordinates, whatever its depth: a child at (10, 5) in a
// panel at (100, 200) lands at (110, 205). mapTo needs `window` to be an ancestor of `w`.
QRect InWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The text is added because the class name alone, used for widgets without an object name, would
// not tell two labels apart in a fault message.
QString NameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text());
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

// A caption wider than its control.
bool TextDoesNotFit(const QWidget *w)
{
    // Push buttons have to be asked before QAbstractButton, which they are as well. Their text
    // needs 6 pixels to spare: one 70 pixels wide fits from a width of 76 on.
    if (const auto *button = qobject_cast<const QPushButton *>(w))
        return button->fontMetrics().horizontalAdvance(button->text()) + 6 > button->width();
    // Check boxes and radio buttons need room for their mark too, which the size hint includes.
    if (qobject_cast<const QAbstractButton *>(w))
        return w->sizeHint().width() > w->width();
    // A wrapping label may be narrower than its text, so it is left out here.
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->wordWrap() && !label->text().isEmpty() && label->sizeHint().width() > label->width();
    return false;
}

// True when `over` is painted above `under` (later among the children of
// their nearest common ancestor).
bool PaintedAbove(const QWidget *over, const QWidget *under)
{
    // Climbs from `over` to the first parent that also holds `under`, climbs from `under` to a
    // child of the same parent, and compares the two positions. Qt paints later children over
    // earlier ones. If one widget contains the other, both climbs end at the same child, the
    // positions are equal and the answer is false.
    for (const QWidget *a = over; a->parentWidget(); a = a->parentWidget()) {
        const QWidget *parent = a->parentWidget();
        if (!parent->isAncestorOf(under))
            continue;
        const QWidget *b = under;
        while (b->parentWidget() != parent)
            b = b->parentWidget();
        const QObjectList &order = parent->children();
        return order.indexOf(const_cast<QWidget *>(a)) > order.indexOf(const_cast<QWidget *>(b));
    }
    return false;
}

// Every visible control of the window that is cut by the window's edges or
// by its container's, or covered by another visible control or by a panel
// painted above it. Buttons parked beyond the edge on purpose count only
// while they have the focus (then they must be inside).
QStringList LayoutFaults(QWidget &window)
{
    QList<QWidget *> controls;
    QList<QWidget *> containers;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // Hidden widgets cannot cover anything, and a separate window, such as the popup of a
        // list, has its own coordinates.
        if (!w->isVisible() || w->isWindow())
            continue;
        bool inner = false;
        // A widget with a control among its ancestors is part of that control, for example the
        // viewport of an editor. Checking it too would report it as overlapping its own control.
        for (QWidget *a = w->parentWidget(); a && a != &window; a = a->parentWidget())
            inner = inner || IsControl(a);
        if (inner)
            continue;
        // A parked button would fail the edge check below on purpose; with the focus it has to
        // pass like any other control.
        if (dynamic_cast<widgets::OffEdgeButton *>(w) && !w->hasFocus())
            continue;
        (IsControl(w) ? controls : containers) << w;
    }
    QStringList faults;
    for (QWidget *w : std::as_const(controls)) {
        const QRect r = InWindow(w, &window);
        if (!window.rect().contains(r))
            faults << QStringLiteral("%1 cut by the window's edge").arg(NameOf(w));
        if (TextDoesNotFit(w))
            faults << QStringLiteral("%1 cut: its text does not fit").arg(NameOf(w));
        // Checks each container up to the window, because a control can lie inside the window and
        // still be clipped by a panel between them.
        for (QWidget *a = w->parentWidget(); a && a != &window; a = a->parentWidget()) {
            if (!InWindow(a, &window).contains(r))
                faults << QStringLiteral("%1 cut by %2").arg(NameOf(w), NameOf(a));
        }
    }
    for (int i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 takes each pair once and never compares a control with itself.
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i];
            QWidget *b = controls[j];
            if (IsIntendedOverlay(a) || IsIntendedOverlay(b))
                continue;
            // Neighbours that only touch are no fault: pixels 0 to 9 and 10 to 19 have none in
            // common.
            if (InWindow(a, &window).intersects(InWindow(b, &window)))
                faults << QStringLiteral("%1 overlaps %2").arg(NameOf(a), NameOf(b));
        }
    }
    for (QWidget *c : std::as_const(containers)) {
        for (QWidget *w : std::as_const(controls)) {
            // A panel naturally overlaps the controls it holds, so only foreign ones are tested.
            if (c->isAncestorOf(w) || IsIntendedOverlay(c))
                continue;
            // Sharing space is allowed while the panel lies below as a background; it becomes a
            // fault when the panel is painted later.
            if (InWindow(c, &window).intersects(InWindow(w, &window)) && PaintedAbove(c, w))
                faults << QStringLiteral("%1 covered by %2").arg(NameOf(w), NameOf(c));
        }
    }
    // Widgets with the same name and text give the same line, which is worth reading once.
    faults.removeDuplicates();
    return faults;
}

// Watches the window's first paint and, when asked, the presses on one
// widget: what the window had built by then.
class StartWatch : public QObject {
public:
    StartWatch(shell::MainWindow &window, QWidget *pressed = nullptr) : window_(window), pressed_(pressed)
    {
        // A filter on the application sees an event before the widget it is meant for. That is why
        // the state can be recorded before the window has painted or the widget has handled the
        // press.
        qApp->installEventFilter(this);
    }
    ~StartWatch() override { qApp->removeEventFilter(this); }

    bool painted = false;
    // Starts as true, so that a test expecting "not built" fails if no paint ever came;
    // builtAtPress does the same for the press.
    bool builtAtPaint = true;
    QStringList namesAtPaint;   // of the hidden parts found at the first paint
    int presses = 0;
    bool builtAtPress = true;
    std::function<void()> afterPaint;   // queued from the first paint

    // Used twice: none of these names may exist at the first paint, and each has to be there
    // exactly once when the window has finished building.
    static QStringList HiddenPartNames()
    {
        // Frame1 is also the factory reset view's name, in Form2.
        return {"Frame1", "Label2_0", "Label2_20", "Label19", "Combo20", "DiagnosticRow", "Command16",
                "Text13", "Frame15", "Frame14"};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The flag limits this to the first paint, as later ones come when the hidden parts may
        // already be there.
        if (watched == &window_ && event->type() == QEvent::Paint && !painted) {
            painted = true;
            builtAtPaint = window_.deferredPartsBuilt();
            for (const QString &name : HiddenPartNames()) {
                // Asks the window itself, since a search through the rig would build the very
                // parts it looks for.
                if (window_.findChild<QWidget *>(name))
                    namesAtPaint << name;
            }
            // Queued now, before anything the window queues in its own paint.
            if (afterPaint)
                QMetaObject::invokeMethod(this, afterPaint, Qt::QueuedConnection);
        }
        // Without a widget to watch, pressed_ is null and no event matches.
        if (watched == pressed_ && event->type() == QEvent::MouseButtonPress) {
            ++presses;
            builtAtPress = window_.deferredPartsBuilt();
        }
        // The events are only observed; returning true would keep them from their widget.
        return false;
    }

private:
    shell::MainWindow &window_;
    QWidget *pressed_;
};

} // namespace

// Holds no state: each test builds its own rig with its own folder, so the tests can run alone or
// in any order. Some leave pictures in the temporary folder, which the next run overwrites.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void holdsItsControls();
    void firstStartCreatesLinkFiles();
    void portTestHoldsInputMeanwhile();
    void portTestAtStartUpReportsAMissingPort();
    void portTestGivesWayToAnOperation();
    void missingStoredPortIsKeptForTheNextStart();
    void modelChoiceAtStartUp();
    void titleFromFile_data();
    void titleFromFile();
    void addressBoxRefusesBadText_data();
    void addressBoxRefusesBadText();
    void destinationPersists();
    void portListPopsUpAndChoosesClosed();
    void showsWhichSystemPortAnEntryStandsFor();
    void missingPortResetsListToClosed();
    void resizeSnapsBack();
    void sendToEmptyAddressBoxIsRefused();
    void modesBringBackTheirTexts();
    void scrollSmallKeepsEditorTextWhenNothingStored();
    void staticModeLoadsStaticTextParameters();
    void bootOptionRenamesRefreshButton();
    void modeListPopsUpUnderItsButton();
    void scrollParametersPanelAndBack();
    void bootScrollEditorByKeyboardAndBack();
    void closingKeepsWhatWasSent();
    void closingWithoutSendKeepsOnlyModeAndParameters();
    void lastSendModeComesBack_data();
    void lastSendModeComesBack();
    void refusedPortChoiceKeepsTheStoredPort();
    void listsCloseWhenDone();
    void offEdgeButtonShowsWhileFocused();
    void offEdgeButtonsGoBackWhenTheFocusLeaves();
    void firstStartInAnEmptyFolder();
    void startFromAPreparedFolder();
    void settingsFolderThatCannotBeWritten();
    void picture();
    void noControlCutOrCovered_data();
    void noControlCutOrCovered();
    void firstPaintComesBeforeTheHiddenParts();
    void openerClickBeforeTheHiddenPartsOpensTheMenu();
    void staticLogoPanelOpensAndGoes();
    void pictureTextPanelOpensAndGoes();
    void pictureFontListsAtStartUp();
    void picturePanelsComeBackAsLeft();
    void picturePanelsTakeTheirPlaceInTheKeyboardOrder();
    void damagedPictureFilesKeepDefaults_data();
    void damagedPictureFilesKeepDefaults();
    void slotSummaryGoesToTheEditor_data();
    void slotSummaryGoesToTheEditor();
    void modelRuleReachesThePictureTextPanel();
};

void MainWindowTest::staticLogoPanelOpensAndGoes()
{
    WindowRig rig;
    rig.window.startUp();
    // Built when first needed, as start-up would have left it.
    QVERIFY(!rig.window.picturePanelsBuilt());
    // The search has just built the deferred parts, and the panel is still missing: it is built on
    // request only.
    QVERIFY(!rig.find<QGroupBox>("Frame12"));
    // Builds the panel without bringing it to the front, as the check for visibility below
    // confirms.
    rig.window.staticLogoPanel();
    auto *panel = rig.find<QGroupBox>("Frame12");
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("当前发送模式 → 滚动—大号字"));
    auto *opener = rig.find<QPushButton>("Command26");
    QCOMPARE(opener->text(), QStringLiteral("编辑开机静止信息"));
    // The opener is parked beyond the right edge and is reached by the keyboard.
    QVERIFY(opener->x() >= rig.window.width());
    opener->setFocus();
    QTest::keyClick(opener, Qt::Key_Space);
    QVERIFY(panel->isVisible());
    QVERIFY(!rig.find<QGroupBox>("Frame4")->isVisible());
    // Only the opener of the panel in front is disabled; the others stay ready, so the operator
    // can go straight to another panel.
    QVERIFY(!opener->isEnabled());
    QVERIFY(rig.find<QPushButton>("Command15")->isEnabled());
    QVERIFY(rig.find<QPushButton>("Command43")->isEnabled());
    // The panel in front is also kept as a number, which has to agree with what is visible.
    QCOMPARE(rig.window.currentPanel(), int(shell::StaticLogoInFront));
    // The keyboard goes on in the panel; no other opener steps into view.
    QCOMPARE(QApplication::focusWidget(), rig.find<QWidget>("RichTextBox4"));
    QVERIFY(rig.find<QPushButton>("Command15")->x() >= rig.window.width());
    // In the caption panel's place, above the address book.
    QCOMPARE(panel->geometry().topLeft(), rig.find<QGroupBox>("Frame4")->geometry().topLeft());
    QVERIFY(panel->geometry().bottom() < rig.find<QGroupBox>("Frame13")->geometry().top());
    // The render source holds the logo text.
    QCOMPARE(rig.find<QPlainTextEdit>("Text13")->toPlainText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\n"));
    QVERIFY(!rig.window.staticLogoPanel().preview().dots().isNull());
    // Kept for looking at by eye; the test itself only needs the saving to succeed.
    QVERIFY(rig.window.grab().save(QDir::temp().filePath("captionpub-static-logo.png")));

    // A send-mode change brings the caption panel back and names the mode.
    rig.window.chooseSendMode(3);
    QVERIFY(!panel->isVisible());
    QVERIFY(rig.find<QGroupBox>("Frame4")->isVisible());
    QVERIFY(opener->isEnabled());
    QCOMPARE(panel->title(), QStringLiteral("当前发送模式 → 静止—小号字"));
}

void MainWindowTest::pictureTextPanelOpensAndGoes()
{
    WindowRig rig;
    rig.window.startUp();
    QVERIFY(!rig.find<QGroupBox>("Frame10"));
    auto *opener = rig.find<QPushButton>("Command15");
    QCOMPARE(opener->text(), QStringLiteral("编辑滚动图文短信"));
    QVERIFY(opener->x() >= rig.window.width());
    // QTest hands the click to the widget directly, so it arrives although the button lies outside
    // the window. The click also builds the panel, which did not exist two steps earlier.
    QTest::mouseClick(opener, Qt::LeftButton);
    auto *panel = rig.find<QGroupBox>("Frame10");
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("编辑滚动图文短信"));
    QVERIFY(!rig.find<QGroupBox>("Frame4")->isVisible());
    QVERIFY(!opener->isEnabled());
    QCOMPARE(rig.window.currentPanel(), int(shell::PictureTextInFront));
    QVERIFY(rig.window.grab().save(QDir::temp().filePath("captionpub-picture-text.png")));

    // From one picture panel to the other.
    QTest::mouseClick(rig.find<QPushButton>("Command26"), Qt::LeftButton);
    // Opening one picture panel has to hide the other and enable its opener again, without a
    // detour through the caption panel.
    QVERIFY(!panel->isVisible());
    QVERIFY(rig.find<QGroupBox>("Frame12")->isVisible());
    QVERIFY(opener->isEnabled());
    QTest::mouseClick(rig.find<QPushButton>("Command32"), Qt::LeftButton);
    QVERIFY(!rig.find<QGroupBox>("Frame12")->isVisible());
    QVERIFY(rig.find<QGroupBox>("Frame4")->isVisible());
}

void MainWindowTest::pictureFontListsAtStartUp()
{
    WindowRig rig;
    rig.window.startUp();
    // Both panels are asked for, because each brings one of the two font lists compared below.
    rig.window.staticLogoPanel();
    rig.window.pictureTextPanel();
    // The installed fonts differ from machine to machine, so the expected list is made by the same
    // functions and not written out here.
    const QStringList fonts = pictures::FontListItems(pictures::InstalledFonts());
    QVERIFY(!fonts.isEmpty());
    for (const char *name : {"Combo11", "Combo16"}) {
        auto *list = rig.find<QComboBox>(name);
        QCOMPARE(list->count(), fonts.size());
        QCOMPARE(list->itemText(0), fonts.first());
        QCOMPARE(list->currentIndex(), 0);
    }
    QCOMPARE(rig.find<QComboBox>("Combo17")->count(), 61);
    // The last of 61 entries if the list is as long as Combo17's; it is the same 60 that stands in
    // the fourth line of the default parameters.
    QCOMPARE(rig.find<QComboBox>("Combo15")->currentIndex(), 60);
}

void MainWindowTest::picturePanelsComeBackAsLeft()
{
    WindowRig rig;
    QVERIFY(rig.settings.ensureFolder());
    // Each of the eleven values differs from its default (48 and not 32, 3 and not 5, down to 7
    // and not 1), so a line that is not loaded, or loaded into the wrong control, shows up.
    const QByteArray params = "48\r\n3\r\n1\r\n50\r\n4\r\n0\r\n20\r\n300\r\n5\r\n-100\r\n7";
    const QByteArray text = platform::toGbk(QStringLiteral("本台台标\r\n第二行\r\n"));
    // Writes straight to the disk, as an earlier run would have left the files. A QVERIFY in here
    // leaves only the lambda.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(rig.settings.folder()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("jz_pic_cs.txt", params);
    put("pic_char.txt", text);
    rig.window.startUp();
    rig.window.staticLogoPanel();
    // The controls are checked in the order of the lines in the file, from the dot size to the
    // last list.
    QCOMPARE(rig.find<QLineEdit>("Text12")->text(), QStringLiteral("48"));
    QCOMPARE(rig.find<QComboBox>("Combo4")->currentIndex(), 3);
    // Font 1 needs at least two fonts; on a machine with a single one the first is chosen instead.
    QCOMPARE(rig.find<QComboBox>("Combo16")->currentIndex(),
             rig.find<QComboBox>("Combo16")->count() > 1 ? 1 : 0);
    QCOMPARE(rig.find<QComboBox>("Combo15")->currentIndex(), 50);
    QCOMPARE(rig.find<QComboBox>("Combo17")->currentIndex(), 4);
    QVERIFY(!rig.find<QCheckBox>("Check4")->isChecked());
    QCOMPARE(rig.find<QLineEdit>("Text22")->text(), QStringLiteral("20"));
    QCOMPARE(rig.find<QLineEdit>("Text9")->text(), QStringLiteral("300"));
    QCOMPARE(rig.find<QComboBox>("Combo13")->currentIndex(), 5);
    QCOMPARE(rig.find<QLineEdit>("Text23")->text(), QStringLiteral("-100"));
    QCOMPARE(rig.find<QComboBox>("Combo27")->currentIndex(), 7);
    // The file separates lines with CR LF, the editor with a bare LF, and the line end after the
    // last line is kept.
    QCOMPARE(rig.find<QPlainTextEdit>("RichTextBox4")->toPlainText(), QStringLiteral("本台台标\n第二行\n"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    // Closing the window writes the panel's values, so the files read next are the ones it has
    // just saved.
    QVERIFY(rig.window.close());
    auto bytes = [&](const QString &name) {
        QFile f(QDir(rig.settings.folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // With a single font the saved index is 0 and not the stored 1, so the files cannot be equal
    // then.
    if (rig.find<QComboBox>("Combo16")->count() > 1)
        QCOMPARE(bytes("jz_pic_cs.txt"), params);
    QCOMPARE(bytes("pic_char.txt"), text);

    // A run that never needed the panel writes the same files at exit.
    WindowRig unopened;
    QVERIFY(unopened.settings.ensureFolder());
    for (const auto &[name, content] : {std::pair{"jz_pic_cs.txt", params}, std::pair{"pic_char.txt", text}}) {
        QFile f(QDir(unopened.settings.folder()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    unopened.window.startUp();
    // Start-up did not build the panels either, so what is saved at exit cannot come from their
    // controls.
    QVERIFY(!unopened.window.picturePanelsBuilt());
    QVERIFY(unopened.window.close());
    const auto unopenedBytes = [&](const QString &name) {
        QFile f(QDir(unopened.settings.folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // Compared with the file of the first run and not with the planted one, so that it also holds
    // on a machine with a single font, where both runs save index 0.
    QCOMPARE(unopenedBytes("jz_pic_cs.txt"), bytes("jz_pic_cs.txt"));
    QCOMPARE(unopenedBytes("pic_char.txt"), text);
}

void MainWindowTest::picturePanelsTakeTheirPlaceInTheKeyboardOrder()
{
    // The tab stops of the window in the keyboard's order.
    const auto tabStops = [](QWidget &window) {
        QStringList names;
        // The focus chain is a ring, so the walk ends when it is back at the window. Hidden
        // widgets are part of it, and therefore panels not in front are listed too.
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
            // TabFocus is one bit of the policy: widgets that take the focus by click alone are
            // left out, those with a strong focus are kept.
            if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                names << w->objectName();
        }
        return names;
    };
    // Built in the window's order and in the opposite one, and before the
    // parts the window builds after its first paint: the same order, each
    // panel's stops together, after the boot message panel's and before
    // the buttons beyond the edge.
    QStringList orders[3];
    // Run 0 builds the logo panel first, run 1 the picture texts first, both after the deferred
    // parts. Run 2 builds the picture texts first and the deferred parts last.
    for (int build = 0; build < 3; ++build) {
        WindowRig rig;
        rig.window.startUp();
        if (build < 2)
            rig.window.ensureDeferredParts();
        if (build > 0) {
            rig.window.pictureTextPanel();
            rig.window.staticLogoPanel();
        } else {
            rig.window.staticLogoPanel();
            rig.window.pictureTextPanel();
        }
        // Matters for run 2 alone; the other two have these parts already.
        rig.window.ensureDeferredParts();
        orders[build] = tabStops(rig.window);
    }
    QCOMPARE(orders[1], orders[0]);
    QCOMPARE(orders[2], orders[0]);
    const QStringList &order = orders[0];
    const int logo = order.indexOf("RichTextBox4");
    const int pictureText = order.indexOf("Text7");
    // A missing name gives -1, and -1 + 1 = 0 would match a logo panel at the very start, so the
    // presence is checked first.
    QVERIFY(order.indexOf("Combo19") >= 0);   // the boot message panel's last
    QCOMPARE(order.indexOf("Combo19") + 1, logo);
    QVERIFY(logo < pictureText);
    QVERIFY(pictureText < order.indexOf("Command43"));
    // Neighbours in the order: nothing may slip in between the last stop of the picture texts and
    // the first button beyond the edge.
    QCOMPARE(order.indexOf("Command24") + 1, order.indexOf("Command43"));   // the picture texts' last
}

void MainWindowTest::damagedPictureFilesKeepDefaults_data()
{
    QTest::addColumn<QByteArray>("params");   // "<missing>": no file
    QTest::addColumn<QByteArray>("saved");
    // What closing writes when nothing usable was stored: eleven lines with no line end after the
    // last.
    const QByteArray defaults = "32\r\n5\r\n0\r\n60\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1";
    QTest::newRow("missing") << QByteArray("<missing>") << defaults;
    QTest::newRow("empty") << QByteArray("") << defaults;
    // Reading stops at the first line, so the 3 behind it is not taken and the spacing stays at 5.
    QTest::newRow("not a number first") << QByteArray("abc\r\n3") << defaults;
    // Read up to the first line that cannot be used.
    QTest::newRow("spacing off the list") << QByteArray("40\r\n17\r\n0")
                                          << QByteArray("40\r\n5\r\n0\r\n60\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1");
    // A font index from a machine with more fonts chooses the first; the rest still counts.
    QTest::newRow("font beyond the list") << QByteArray("32\r\n5\r\n99999\r\n61\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1")
                                          << QByteArray("32\r\n5\r\n0\r\n61\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1");
    // A dot size the box refuses gives way to the default without a message.
    QTest::newRow("dot size too large") << QByteArray("600\r\n5")
                                        << defaults;
}

void MainWindowTest::damagedPictureFilesKeepDefaults()
{
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, saved);
    WindowRig rig;
    QVERIFY(rig.settings.ensureFolder());
    // The marker stands for a file that does not exist, which is not the same case as the empty
    // file in the next row.
    if (params != "<missing>") {
        QFile f(QDir(rig.settings.folder()).filePath("jz_pic_cs.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(params);
    }
    rig.window.startUp();
    // A damaged file is no reason to interrupt the operator at start-up; the defaults are taken
    // silently.
    QVERIFY(rig.dialogs.messages.isEmpty());
    rig.window.staticLogoPanel();
    QCOMPARE(rig.find<QPlainTextEdit>("RichTextBox4")->toPlainText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\n"));
    // The saved file is the check: it shows which stored values survived and which gave way to
    // defaults.
    QVERIFY(rig.window.close());
    QFile f(QDir(rig.settings.folder()).filePath("jz_pic_cs.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    // No text file is planted in any row, so the built-in text is saved, with CR LF although the
    // editor shows LF.
    QCOMPARE(rig.file("pic_char.txt"), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\r\n"));
}

void MainWindowTest::slotSummaryGoesToTheEditor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("size");   // Combo10_0
    QTest::addColumn<bool>("toEditor");
    // The summary reaches the editor only in a static mode whose size is that of the slot: mode 2
    // with size 0, or mode 3 with size 1. The last row has the same size in both places but a
    // scrolling mode, and is left alone.
    QTest::newRow("static large, large slot") << 2 << 0 << true;
    QTest::newRow("static small, small slot") << 3 << 1 << true;
    QTest::newRow("static large, small slot") << 2 << 1 << false;
    QTest::newRow("scroll large, large slot") << 0 << 0 << false;
}

void MainWindowTest::slotSummaryGoesToTheEditor()
{
    QFETCH(int, mode);
    QFETCH(int, size);
    QFETCH(bool, toEditor);
    WindowRig rig;
    rig.window.startUp();
    rig.window.chooseSendMode(mode);
    // Taken after the mode was chosen, since choosing a mode can put another text into the editor.
    const QString before = rig.window.captionPanel().editorText();
    rig.window.openPictureTextPanel();
    rig.find<QPlainTextEdit>("Text7")->setPlainText(QStringLiteral("短信"));
    rig.find<QComboBox>("Combo10_0")->setCurrentIndex(size);
    // The slot list counts from 0, so index 1 is slot 2, the line that carries the text below.
    rig.find<QComboBox>("Combo10_3")->setCurrentIndex(1);
    QTest::mouseClick(rig.find<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.texts(), QStringList{"操作完成！"});
    const QString editor = rig.window.captionPanel().editorText();
    if (toEditor) {
        QStringList lines;
        // All 30 slots are listed with two digits, from "[01]:" on. Slot 2 reads "[02]:短信"; the
        // others carry the note for slots without a record.
        for (int slot = 1; slot <= 30; ++slot) {
            lines << QStringLiteral("[%1]:%2")
                         .arg(slot, 2, 10, QLatin1Char('0'))
                         .arg(slot == 2 ? QStringLiteral("短信") : QStringLiteral("计算机无信息记录(设备端未知)"));
        }
        QCOMPARE(editor, lines.join("\r\n"));
    } else {
        QCOMPARE(editor, before);
    }
}

void MainWindowTest::modelRuleReachesThePictureTextPanel()
{
    for (const char *model : {"0", "2"}) {
        WindowRig rig;
        QVERIFY(rig.settings.ensureFolder());
        QVERIFY(rig.settings.writeFile("xinghao.txt", QString::fromLatin1(model)));
        // Built before start-up has read the model, or after.
        if (QByteArray(model) == "2")
            rig.window.pictureTextPanel();
        rig.window.startUp();
        rig.window.pictureTextPanel();
        // Model 2 is the one that does not allow adjustments, so both lists are disabled for it.
        const bool allowed = QByteArray(model) != "2";
        QCOMPARE(rig.find<QComboBox>("Combo10_1")->isEnabled(), allowed);
        QCOMPARE(rig.find<QComboBox>("Combo10_2")->isEnabled(), allowed);
    }
}

void MainWindowTest::holdsItsControls()
{
    // startUp() is not called, so these are the captions, counts and states the constructor
    // leaves.
    WindowRig rig;
    const QStringList buttons{"Command11_0", "Command11_1", "Command11_2", "Command5", "Command8", "Command4"};
    const QStringList captions{"选择串口", "关闭字幕", "恢复字幕", "滚动参数设置", "发送模式选择", "帮助"};
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = rig.find<QPushButton>(buttons[i]);
        QVERIFY2(b, qPrintable(buttons[i]));
        QCOMPARE(b->text(), captions[i]);
    }
    auto *ports = rig.find<QComboBox>("Combo1");
    // Entry 0 is "关闭", which leaves twelve ports; the index of an entry is thus its COM number.
    QCOMPARE(ports->count(), 13);
    QCOMPARE(ports->toolTip(), QStringLiteral("选择或关闭串口"));
    QVERIFY(!ports->isEnabled());
    QCOMPARE(rig.find<QComboBox>("Combo2")->count(), 8);
    QCOMPARE(rig.find<QRadioButton>("Option2_0")->text(), QStringLiteral("按广播"));
    QCOMPARE(rig.find<QRadioButton>("Option2_1")->text(), QStringLiteral("按指定地址"));
    QCOMPARE(rig.find<QRadioButton>("Option2_2")->text(), QStringLiteral("按地址队列"));
    QVERIFY(!rig.find<QRadioButton>("Option2_0")->isEnabled());   // until the first restore
    QCOMPARE((&rig.window.destinationStrip().addressBox())->text(), QStringLiteral("0"));
    QCOMPARE(rig.find<QGroupBox>("Frame4")->title(), QStringLiteral("当前发送模式 → 滚动—大号字"));
    QVERIFY(rig.find<QLabel>("Text11"));
    QCOMPARE(rig.window.size(), QSize(632, 479));
}

void MainWindowTest::firstStartCreatesLinkFiles()
{
    WindowRig rig;
    rig.window.startUp();
    // Both files hold list indexes: 1 appears as COM1 and 7 as 115200BPS in the status text below.
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("1"));
    QCOMPARE(rig.file("BTL.TXT"), QStringLiteral("7"));
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Larkspur - 2 视频字幕机信息发布程序RV-V0.32"));
    QCOMPARE(rig.find<QLabel>("Label25")->text(), QStringLiteral("  串 口：COM1\n\n  波特率：115200BPS"));
    QVERIFY(rig.find<QRadioButton>("Option2_0")->isChecked());
    QVERIFY(rig.find<QRadioButton>("Option2_0")->isEnabled());
    // The port test at the end, once the event loop runs: opened and closed
    // once, nothing written.
    QVERIFY(rig.window.portTestPending());
    // No port object exists yet: the test is queued, and startUp() returns before any port is
    // touched.
    QVERIFY(rig.ports.created.isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!rig.window.portTestPending());
    QCOMPARE(rig.port().opens, 1);
    QCOMPARE(rig.port().closes, 1);
    QVERIFY(rig.port().writes.isEmpty());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void MainWindowTest::modelChoiceAtStartUp()
{
    WindowRig rig;
    // An unknown model is taken as 2, and start-up writes that back, so the next start finds a
    // valid value.
    QVERIFY(rig.settings.writeFile("XINGHAO.TXT", "7"));
    rig.window.startUp();
    QCOMPARE(rig.window.modelIndex(), 2);
    QCOMPARE(rig.file("XINGHAO.TXT"), QStringLiteral("2"));
}

void MainWindowTest::titleFromFile_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");
    QTest::newRow("first line") << "演播室一号\r\n第二行" << "演播室一号";
    // An empty first line is used as it is and gives an empty title; the built-in title is for a
    // folder without the file.
    QTest::newRow("empty first line") << "\r\nx" << "";
}

void MainWindowTest::titleFromFile()
{
    QFETCH(QString, content);
    QFETCH(QString, title);
    WindowRig rig;
    // The file lies beside the settings folder and not in it, and is found in spite of its mixed
    // case.
    QVERIFY(platform::writeTextFile(rig.dir.path(), "SoFtwareName.TXT", content));
    rig.window.startUp();
    QCOMPARE(rig.window.windowTitle(), title);
}

void MainWindowTest::addressBoxRefusesBadText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    // A number that is too large and a text that is no address get different messages, and "-1"
    // belongs to the second kind. An empty box is accepted here, because the operator may be about
    // to type; it is refused when sending.
    QTest::newRow("256") << "256" << "地址码不能大于255" << "0";
    QTest::newRow("abc") << "abc" << "地址码必须为0-255的十进制数" << "0";
    QTest::newRow("-1") << "-1" << "地址码必须为0-255的十进制数" << "0";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("37") << "37" << "" << "37";
}

void MainWindowTest::addressBoxRefusesBadText()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    WindowRig rig;
    auto *box = (&rig.window.destinationStrip().addressBox());
    // Setting the text from code triggers the check just as typing does.
    box->setText(typed);
    QCOMPARE(box->text(), after);
    if (message.isEmpty()) {
        QVERIFY(rig.dialogs.messages.isEmpty());
    } else {
        // Putting "0" back changes the text once more, and that change must not bring up a second
        // message.
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(rig.dialogs.messages[0].text, message);
        QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    }
}

void MainWindowTest::destinationPersists()
{
    QTemporaryDir shared;
    {
        WindowRig rig;
        rig.window.startUp();
        auto *queue = rig.find<QRadioButton>("Option2_2");
        QTest::mouseClick(queue, Qt::LeftButton);
        QVERIFY(queue->isChecked());
        // The choice is stored at the click and does not wait for the window to close.
        QCOMPARE(rig.file("Gb_Dl_Dz.TXT"), QStringLiteral("2"));
        // Changed behind the window's back, so restoring has to read the file and cannot rely on
        // what the window remembers.
        QVERIFY(rig.settings.writeFile("Gb_Dl_Dz.TXT", "1"));
        rig.window.restoreDestination();
        QVERIFY(rig.find<QRadioButton>("Option2_1")->isChecked());
        QVERIFY(rig.settings.writeFile("Gb_Dl_Dz.TXT", "9"));   // not an option: keep the choice
        rig.window.restoreDestination();
        QVERIFY(rig.find<QRadioButton>("Option2_1")->isChecked());
    }
}

void MainWindowTest::portListPopsUpAndChoosesClosed()
{
    WindowRig rig;
    rig.window.startUp();
    rig.window.openPortList();
    auto *ports = rig.find<QComboBox>("Combo1");
    QVERIFY(ports->isVisible());
    QVERIFY(ports->isEnabled());
    const QRect button = rig.find<QPushButton>("Command11_0")->geometry();
    QCOMPARE(ports->x(), button.x());
    QCOMPARE(ports->width(), button.width());
    // Under the button: a second click where the button is cannot land on
    // "关闭", neither on the list nor on its popup.
    QVERIFY(ports->y() > button.bottom());
    // The popup is a window of its own, so the two can only be compared in screen coordinates.
    const QRect buttonOnScreen(rig.window.mapToGlobal(button.topLeft()), button.size());
    QWidget *popup = ports->view()->window();
    QVERIFY(popup->isVisible());
    QVERIFY2(!popup->geometry().intersects(buttonOnScreen),
             qPrintable(QStringLiteral("popup %1,%2 %3x%4").arg(popup->x()).arg(popup->y())
                            .arg(popup->width()).arg(popup->height())));
    // Done with (Escape, a click elsewhere): the list goes with its popup.
    ports->hidePopup();
    QVERIFY(!ports->isVisible());
    // The pointer over the other-functions panel closes an open list too.
    rig.window.openPortList();
    QVERIFY(ports->isVisible());
    // The event is sent by hand, so the test does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(rig.find<QFrame>("Frame1"), &enter);
    QVERIFY(!ports->isVisible());
    QVERIFY(!popup->isVisible());
    // Closing the port is a choice like any other: index 0 is stored and shown in the status.
    rig.window.choosePort(0);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("0"));
    QCOMPARE(rig.find<QLabel>("Label25")->text(), QStringLiteral("  串 口：关闭\n\n  波特率：115200BPS"));
}

void MainWindowTest::showsWhichSystemPortAnEntryStandsFor()
{
    WindowRig rig;
    QVERIFY(rig.settings.writeFile("PORTS.TXT", "COM1=/dev/ttyUSB7\r\nCOM2=tcp://127.0.0.1:4001"));
    rig.window.startUp();
    QCOMPARE(rig.find<QLabel>("Label25")->toolTip(), QStringLiteral("COM1 → /dev/ttyUSB7"));
    auto *ports = rig.find<QComboBox>("Combo1");
    // Emitted by hand in place of the pointer passing over the second entry.
    emit ports->highlighted(2);
    QCOMPARE(ports->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("tcp://127.0.0.1:4001"));
}

void MainWindowTest::portTestHoldsInputMeanwhile()
{
    WindowRig rig;
    rig.window.startUp();
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox1_0");
    const QString before = editor->toPlainText();
    QString during;
    bool typed = false;
    // The operator types while the port is being tried.
    rig.clock.onPause = [&] {
        // The clock pauses more than once, so the flag lets the operator type a single time, and
        // only while input is being held.
        if (!typed && rig.window.inputBlocker().holding()) {
            typed = true;
            // Moves the cursor to the end, so the held letters are expected behind the old text.
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(editor, "OK");
            during = editor->toPlainText();
        }
    };
    // The queued port test runs in here; its pauses call the hook above.
    QCoreApplication::processEvents();
    QVERIFY(typed);
    QCOMPARE(during, before);   // held, not lost
    QCOMPARE(editor->toPlainText(), before + "OK");
    QCOMPARE(rig.port().opens, 1);
    QCOMPARE(rig.port().closes, 1);
    // After the test the window has to be released, or it would go on holding input.
    QVERIFY(!rig.window.inputBlocker().busy());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void MainWindowTest::portTestAtStartUpReportsAMissingPort()
{
    WindowRig rig;
    // Applies to ports made from now on. It has to be set before the event loop runs, since that
    // is when start-up's port is made.
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    rig.window.startUp();
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(rig.dialogs.messages[0].text, QStringLiteral("该串口不存在！"));
    // The list falls back to "关闭", so the operator sees that no port is in use.
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentIndex(), 0);
    QVERIFY(!rig.window.inputBlocker().busy());
}

void MainWindowTest::missingStoredPortIsKeptForTheNextStart()
{
    // The operator works on COM3; today its USB adapter is not plugged in.
    WindowRig rig;
    rig.settings.ensureFolder();
    QVERIFY(rig.settings.writeFile("COM.TXT", "3"));
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    rig.window.startUp();
    QCoreApplication::processEvents();
    QCOMPARE(rig.ports.created, QStringList{"/dev/fake3"});
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(rig.dialogs.messages[0].text, QStringLiteral("该串口不存在！"));
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentIndex(), 0);
    QCOMPARE(rig.find<QLabel>("Label25")->text(), QStringLiteral("  串 口：关闭\n\n  波特率：115200BPS"));
    // Only this run treats the port as closed. Storing 0 here would lose the operator's COM3
    // although nobody chose to close it, unlike a choice made from the list.
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("3"));
    // For this run the list is closed: a send is refused as with "关闭".
    QTest::mouseClick(rig.find<QPushButton>("Command25_0"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("串口关闭，先选择串口"));
    // Still a single port made, so the send was refused before it reached any port.
    QCOMPARE(rig.ports.created, QStringList{"/dev/fake3"});

    // The next start, adapter plugged in: the stored port is tried and opens.
    rig.ports.setup = {};
    // Remembered so that the checks further down can show that no message was added.
    const qsizetype told = rig.dialogs.messages.size();
    // A new link and window on the same folder and the same ports play the next start of the
    // program; the first window stays alive meanwhile.
    devlink::DeviceLink link(rig.ports, rig.clock, [](int com) { return QStringLiteral("/dev/fake%1").arg(com); });
    shell::MainWindow second(link, rig.clock, rig.dialogs, rig.settings, rig.dir.path());
    second.startUp();
    QCoreApplication::processEvents();
    // The second entry shows that the stored number was tried again and not skipped after the
    // earlier failure.
    QCOMPARE(rig.ports.created, (QStringList{"/dev/fake3", "/dev/fake3"}));
    QCOMPARE(rig.port().opens, 1);
    QCOMPARE(rig.port().closes, 1);
    QCOMPARE(rig.dialogs.messages.size(), told);
    auto *ports = second.findChild<QComboBox *>("Combo1");
    QCOMPARE(ports->currentIndex(), 3);
    QCOMPARE(second.findChild<QLabel *>("Label25")->text(), QStringLiteral("  串 口：COM3\n\n  波特率：115200BPS"));

    // A choice the operator makes is stored as before.
    second.openPortList();
    QVERIFY(ports->view()->isVisible());
    // The rectangle is in the coordinates of the viewport, and it is the viewport of a list view
    // that receives mouse events, so the click goes there.
    const QRect item = ports->view()->visualRect(ports->model()->index(5, 0));
    QTest::mouseClick(ports->view()->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(ports->currentIndex(), 5);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("5"));
    QCOMPARE(rig.ports.created.last(), QStringLiteral("/dev/fake5"));
    QCOMPARE(rig.dialogs.messages.size(), told);
}

void MainWindowTest::portTestGivesWayToAnOperation()
{
    WindowRig rig;
    rig.window.startUp();
    {
        // An operation already has the window when the event loop first runs.
        widgets::BusyGuard busy(rig.window.inputBlocker());
        // The queued test finds the window busy and withdraws without making a port.
        QCoreApplication::processEvents();
    }
    QVERIFY(!rig.window.portTestPending());
    QVERIFY(rig.ports.created.isEmpty());
    // With the guard gone, another turn of the event loop shows that the test was dropped and not
    // merely put off.
    QCoreApplication::processEvents();
    QVERIFY(rig.ports.created.isEmpty());
}

void MainWindowTest::missingPortResetsListToClosed()
{
    WindowRig rig;
    rig.window.startUp();
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    rig.link.setPortNumber(2);   // a new port object is made at the next open
    rig.window.choosePort(5);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("该串口不存在！")});
    // Here the operator picked the missing port, so "关闭" is stored as well; at start-up the stored
    // number would have been kept.
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentIndex(), 0);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("0"));
}

void MainWindowTest::resizeSnapsBack()
{
    WindowRig rig;
    rig.window.startUp();
    // The limits are lifted first, so that the resize really takes place and the window itself has
    // to undo it.
    rig.window.setMinimumSize(0, 0);
    rig.window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    rig.window.resize(900, 700);
    QCOMPARE(rig.window.size(), shell::MainWindow::fixedClientSize());
}

void MainWindowTest::sendToEmptyAddressBoxIsRefused()
{
    WindowRig rig;
    rig.window.startUp();
    QTest::mouseClick(rig.find<QRadioButton>("Option2_1"), Qt::LeftButton);
    (&rig.window.destinationStrip().addressBox())->setText("");
    // The empty box was accepted while typing; this is the point where an address is needed and
    // its absence is reported.
    QVERIFY(!rig.window.resolveDestination());
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("你选择了“按指定地址”发送方式，但尚未填写设备地址！")});
}

void MainWindowTest::modesBringBackTheirTexts()
{
    WindowRig rig;
    rig.window.startUp();
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox1_0");
    auto *frame = rig.find<QGroupBox>("Frame4");
    QCOMPARE(editor->toPlainText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。"));
    QCOMPARE(frame->title(), QStringLiteral("当前发送模式 → 滚动—大号字"));
    // Never sent, only typed: it still has to come back when the mode is chosen again below.
    editor->setPlainText("滚动的字幕\n第二行");
    rig.window.chooseSendMode(2);
    QCOMPARE(editor->toPlainText(), QStringLiteral("静止内置大号字库"));
    QCOMPARE(frame->title(), QStringLiteral("当前发送模式 → 静止—大号字"));
    // Asks whether the widget would show within the window, whatever the state of the window
    // itself.
    QVERIFY(rig.find<QWidget>("Frame7")->isVisibleTo(&rig.window));
    QVERIFY(!rig.find<QWidget>("Command25_1")->isVisibleTo(&rig.window));
    rig.window.chooseSendMode(3);
    QCOMPARE(editor->toPlainText(), QStringLiteral("静止内置小号字库"));
    rig.window.chooseSendMode(0);
    QCOMPARE(editor->toPlainText(), QStringLiteral("滚动的字幕\n第二行"));
    // The memory keeps CR LF between lines, as the files do, while the editor shows a bare LF.
    QCOMPARE(rig.window.captionPanel().memory().text(0), QStringLiteral("滚动的字幕\r\n第二行"));
    QVERIFY(!rig.find<QWidget>("Frame7")->isVisibleTo(&rig.window));
    QVERIFY(rig.find<QWidget>("Command25_1")->isVisibleTo(&rig.window));
    QCOMPARE(rig.window.currentPanel(), int(shell::CaptionPanelInFront));
}

void MainWindowTest::scrollSmallKeepsEditorTextWhenNothingStored()
{
    WindowRig rig;
    // Only the text for mode 2 is stored, so mode 1 finds nothing of its own.
    QVERIFY(rig.settings.WriteSetting("Fszk_jzd", "存过的静止字幕"));
    rig.window.startUp();
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox1_0");
    rig.window.chooseSendMode(2);
    QCOMPARE(editor->toPlainText(), QStringLiteral("存过的静止字幕"));
    rig.window.chooseSendMode(1);
    // A scrolling mode without a stored text leaves the editor as it is; the static modes put in
    // their built-in texts in that case.
    QCOMPARE(editor->toPlainText(), QStringLiteral("存过的静止字幕"));
}

void MainWindowTest::staticModeLoadsStaticTextParameters()
{
    WindowRig rig;
    // Five lines for five controls, in the order checked below. The position goes through a
    // number, so "0200" appears as 200.
    QVERIFY(rig.settings.writeFile("jz_char_cs.txt", "2\r\n10\r\n0200\r\n3\r\n4"));
    rig.window.startUp();
    rig.window.chooseSendMode(3);
    QCOMPARE(rig.find<QComboBox>("Combo5")->currentIndex(), 2);
    QCOMPARE(rig.find<QComboBox>("Combo25")->currentIndex(), 10);
    QCOMPARE(rig.find<QLineEdit>("Text21")->text(), QStringLiteral("200"));
    QCOMPARE(rig.find<QComboBox>("Combo26")->currentIndex(), 3);
    QCOMPARE(rig.find<QComboBox>("Combo21")->currentIndex(), 4);
}

void MainWindowTest::bootOptionRenamesRefreshButton()
{
    WindowRig rig;
    rig.window.startUp();
    auto *boot = rig.find<QCheckBox>("Check5");
    auto *refresh = rig.find<QPushButton>("Command25_0");
    QCOMPARE(boot->text(), QStringLiteral("并保存为开机信息"));
    boot->setChecked(true);
    QCOMPARE(refresh->text(), QStringLiteral("保存为开机"));
    rig.window.chooseSendMode(1);
    // A change of mode clears the option and with it the button's caption, so a text for the new
    // mode is not saved as the boot message by accident.
    QVERIFY(!boot->isChecked());
    QCOMPARE(refresh->text(), QStringLiteral("刷新发送"));
}

void MainWindowTest::modeListPopsUpUnderItsButton()
{
    WindowRig rig;
    rig.window.startUp();
    QTest::mouseClick(rig.find<QPushButton>("Command8"), Qt::LeftButton);
    auto *modes = rig.find<QComboBox>("Combo8");
    QVERIFY(modes->isVisible());
    QCOMPARE(modes->count(), 4);
    QCOMPARE(modes->itemText(3), QStringLiteral("静止—小号字"));
    const QRect b = rig.find<QPushButton>("Command8")->geometry();
    QCOMPARE(modes->x(), b.x());
    // At 15 twips to the pixel, 280 twips are 18.67 pixels, rounded to 19.
    QCOMPARE(modes->y(), b.y() + b.height() - 19);   // 280 twips up from the button's bottom
    modes->hidePopup();
    // The pointer over the caption panel closes it again.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(rig.find<QGroupBox>("Frame4"), &enter);
    QVERIFY(!modes->isVisible());
}

void MainWindowTest::scrollParametersPanelAndBack()
{
    WindowRig rig;
    rig.window.startUp();
    QTest::mouseClick(rig.find<QPushButton>("Command5"), Qt::LeftButton);
    auto *panel = rig.find<QGroupBox>("Frame15");
    QVERIFY(panel->isVisible());
    QVERIFY(!rig.find<QGroupBox>("Frame4")->isVisible());
    QCOMPARE(rig.window.currentPanel(), int(shell::ScrollParametersInFront));
    // 9255 / 15 = 617 and 2430 / 15 = 162 pixels.
    QCOMPARE(panel->size(), QSize(617, 162));   // 9255 x 2430 twips
    QVERIFY(QDir().mkpath(QDir::tempPath()));
    QVERIFY(rig.window.grab().save(QDir::temp().filePath("captionpub-scroll-parameters.png")));
    QTest::mouseClick(rig.find<QPushButton>("Command10"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(rig.find<QGroupBox>("Frame4")->isVisible());
    QCOMPARE(rig.window.currentPanel(), int(shell::CaptionPanelInFront));
}

void MainWindowTest::bootScrollEditorByKeyboardAndBack()
{
    WindowRig rig;
    rig.window.startUp();
    auto *opener = rig.find<QPushButton>("Command43");
    QVERIFY(opener->x() >= rig.window.width());   // beyond the right edge
    // Out of sight, the button can be reached only if it is a tab stop.
    QVERIFY(opener->focusPolicy() & Qt::TabFocus);
    opener->setFocus();
    QTest::keyClick(opener, Qt::Key_Space);
    auto *panel = rig.find<QGroupBox>("Frame14");
    QVERIFY(panel->isVisible());
    QVERIFY(!opener->isEnabled());
    QCOMPARE(rig.window.currentPanel(), int(shell::BootScrollInFront));
    // 2630 / 15 = 175.33, rounded down to 175.
    QCOMPARE(panel->size(), QSize(617, 175));   // 9255 x 2630 twips
    QVERIFY(rig.window.grab().save(QDir::temp().filePath("captionpub-boot-scroll.png")));
    // "字幕发送界面" brings the caption panel back.
    QTest::mouseClick(rig.find<QPushButton>("Command32"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(opener->isEnabled());
    QVERIFY(rig.find<QGroupBox>("Frame4")->isVisible());
}

void MainWindowTest::closingKeepsWhatWasSent()
{
    WindowRig rig;
    rig.window.startUp();
    rig.window.chooseSendMode(2);
    rig.find<QPlainTextEdit>("RichTextBox1_0")->setPlainText("静止\n两行");
    rig.find<QComboBox>("Combo5")->setCurrentIndex(7);
    // Notes a send in mode 2 without using a port. It is this note, and not the text in the
    // editor, that makes closing write the caption and the parameters of that mode.
    rig.window.captionPanel().memory().recordSend(2, rig.window.captionPanel().editorText());
    QVERIFY(rig.window.close());
    QCOMPARE(rig.file("Fszk_jzd.TXT"), QStringLiteral("静止\r\n两行"));
    // The index 7 chosen above is the fifth line here and the first line of jz_char_cs.txt, which
    // holds fewer values.
    QCOMPARE(rig.file("jz_zkda_cs.txt"), QStringLiteral("255\r\n0\r\n0\r\n32\r\n7\r\n3\r\n150\r\n-1\r\n-1\r\n6\r\n0"));
    QCOMPARE(rig.file("jz_char_cs.txt"), QStringLiteral("7\r\n3\r\n150\r\n0\r\n6"));
    QCOMPARE(rig.file("end_fs_mode.txt"), QStringLiteral("2"));
    // Modes nothing was sent in get neither a caption file nor a parameter file.
    QCOMPARE(rig.file("Fszk_Gdd.TXT"), QStringLiteral("<missing>"));
    QCOMPARE(rig.file("jz_zkxia_cs.txt"), QStringLiteral("<missing>"));
}

void MainWindowTest::closingWithoutSendKeepsOnlyModeAndParameters()
{
    WindowRig rig;
    rig.window.startUp();
    rig.window.chooseSendMode(1);
    QVERIFY(rig.window.close());
    QCOMPARE(rig.file("end_fs_mode.txt"), QStringLiteral("1"));
    // The static text parameters and the last mode are saved even though nothing was sent.
    QCOMPARE(rig.file("jz_char_cs.txt"), QStringLiteral("5\r\n3\r\n150\r\n0\r\n6"));
    // The static logo panel's values as designed.
    QCOMPARE(rig.file("jz_pic_cs.txt"),
             QStringLiteral("32\r\n5\r\n0\r\n60\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1"));
    QCOMPARE(rig.file("pic_char.txt"), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\r\n"));
    for (const char *name : {"Fszk_Gdd.TXT", "Fszk_Gdx.TXT", "Fszk_jzd.TXT", "Fszk_jzx.TXT",
                             "jz_zkda_cs.txt", "jz_zkxia_cs.txt"})
        QCOMPARE(rig.file(name), QStringLiteral("<missing>"));
}

void MainWindowTest::lastSendModeComesBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("static small") << "3" << 3 << "当前发送模式 → 静止—小号字";
    // The modes are 0 to 3; a number outside them, or a text that is no number, starts the program
    // in mode 0.
    QTest::newRow("5 is no mode") << "5" << 0 << "当前发送模式 → 滚动—大号字";
    QTest::newRow("garbage") << "x" << 0 << "当前发送模式 → 滚动—大号字";
}

void MainWindowTest::lastSendModeComesBack()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);
    QFETCH(QString, title);
    WindowRig rig;
    QVERIFY(rig.settings.writeFile("end_fs_mode.txt", stored));
    rig.window.startUp();
    QCOMPARE(rig.window.sendMode(), mode);
    QCOMPARE(rig.find<QGroupBox>("Frame4")->title(), title);
}

void MainWindowTest::refusedPortChoiceKeepsTheStoredPort()
{
    WindowRig rig;
    rig.window.startUp();
    const QString before = rig.find<QLabel>("Label25")->text();
    QCOMPARE(before, QStringLiteral("  串 口：COM1\n\n  波特率：115200BPS"));
    // A port in use is a different case from one that does not exist: the port is there, so the
    // old choice is kept and the list does not fall back to "关闭".
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultPortInUse; };
    rig.window.openPortList();
    rig.window.choosePort(3);
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("串口COM3已被其它程序占用"));
    // The list, the status, the file and the link all stay on COM1.
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentIndex(), 1);
    QCOMPARE(rig.find<QLabel>("Label25")->text(), before);
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("1"));
    QCOMPARE(rig.link.portNumber(), 1);
}

void MainWindowTest::listsCloseWhenDone()
{
    WindowRig rig;
    rig.window.startUp();
    auto *modes = rig.find<QComboBox>("Combo8");
    auto *ports = rig.find<QComboBox>("Combo1");
    // Escape (the popup closes without a choice).
    rig.window.openModeList();
    QVERIFY(modes->isVisible());
    // Keys go to the view of the list, which is what has the keyboard while the popup is open.
    QTest::keyClick(modes->view(), Qt::Key_Escape);
    QVERIFY(!modes->isVisible());
    // A choice.
    rig.window.openModeList();
    // Marking the entry and pressing Return is a choice made from the keyboard, so the mode has to
    // change along with the closing.
    modes->view()->setCurrentIndex(modes->model()->index(2, 0));
    QTest::keyClick(modes->view(), Qt::Key_Return);
    QVERIFY(!modes->isVisible());
    QCOMPARE(rig.window.sendMode(), 2);
    // A port that does not exist: the list goes back to "关闭" and closes.
    rig.ports.setup = [](FakeSerialPort &p) { p.openFault = platform::FaultInvalidPort; };
    rig.window.openPortList();
    ports->view()->setCurrentIndex(ports->model()->index(5, 0));
    QTest::keyClick(ports->view(), Qt::Key_Return);
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("该串口不存在！"));
    QCOMPARE(ports->currentIndex(), 0);
    QVERIFY(!ports->isVisible());
    // The popup is a separate window and could stay open although the list itself is hidden.
    QVERIFY(!ports->view()->window()->isVisible());
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("0"));
}

void MainWindowTest::offEdgeButtonShowsWhileFocused()
{
    WindowRig rig;
    rig.window.startUp();
    // Focus needs a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    for (const char *name : {"Command43", "Command26", "Command15", "Command32"}) {
        auto *button = rig.find<QPushButton>(name);
        // Read before the button gets the focus, because its geometry changes with it.
        const QRect home = button->geometry();
        QVERIFY(home.left() >= rig.window.width());
        button->setFocus();
        QVERIFY(button->hasFocus());
        // Inside the window while it has the focus, at the same height.
        QVERIFY2(rig.window.rect().contains(button->geometry()), name);
        QCOMPARE(button->geometry().top(), home.top());
        QCOMPARE(button->height(), home.height());
        QVERIFY2(!TextDoesNotFit(button), name);
        // An ordinary button takes the focus away, and the one beyond the edge has to return to
        // exactly the same place.
        rig.find<QPushButton>("Command4")->setFocus();
        QCOMPARE(button->geometry(), home);
    }
    // The editor's Tab reaches the buttons beyond the edge.
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox1_0");
    editor->setFocus();
    QStringList reached;
    // The limit of 40 keys ends the loop if one of the two buttons is never reached; the count
    // below then fails.
    for (int i = 0; i < 40 && reached.size() < 2; ++i) {
        // Each key goes to whatever has the focus by now, as it would for the operator.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if ((name == "Command43" || name == "Command32") && !reached.contains(name))
            reached << name;
    }
    QCOMPARE(reached.size(), 2);
}

void MainWindowTest::offEdgeButtonsGoBackWhenTheFocusLeaves()
{
    WindowRig rig;
    rig.window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // Lists the buttons that are away from their place beyond the edge, marking one that has the
    // focus. An empty list therefore means that all of them are parked.
    const auto parked = [&rig] {
        QStringList inView;
        for (auto *w : rig.window.findChildren<QPushButton *>()) {
            auto *button = dynamic_cast<widgets::OffEdgeButton *>(w);
            if (button && button->geometry() != button->home())
                inView << button->objectName() + (button->hasFocus() ? "(focus)" : "");
        }
        return inView;
    };
    // Tab to the boot message editor's button and press Space.
    auto *opener = rig.find<QPushButton>("Command43");
    opener->setFocus();
    // Opening the panel disables this button while it has the focus. Qt then passes the focus on
    // to the next stop, which could be another such button, so the window has to direct it to the
    // editor.
    QTest::keyClick(opener, Qt::Key_Space);
    QCOMPARE(rig.window.currentPanel(), int(shell::BootScrollInFront));
    // The keyboard goes on in the editor; no other button steps into view.
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox5");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
    QCOMPARE(parked(), QStringList());
    // Tab back to a button beyond the edge, then a click into the editor.
    auto *back = rig.find<QPushButton>("Command32");
    back->setFocus();
    // Just the focused button may be in view, no leftover from before.
    QCOMPARE(parked(), QStringList{"Command32(focus)"});
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
    QCOMPARE(parked(), QStringList());
    // With all of them parked, the complete view has to be free of cuts and overlaps as well.
    QVERIFY2(LayoutFaults(rig.window).isEmpty(), qPrintable(LayoutFaults(rig.window).join("; ")));
}

void MainWindowTest::firstStartInAnEmptyFolder()
{
    WindowRig rig;
    QStringList splash;
    // Each call notes whether the window was already visible, so one list proves both the order
    // and the moment.
    rig.window.setSplash([&](bool on) {
        splash << QStringLiteral("%1 window %2").arg(on ? "splash" : "no splash",
                                                     rig.window.isVisible() ? "shown" : "hidden");
    });
    rig.window.startUp();
    // The splash stands while the settings load, and the window comes after.
    QCOMPARE(splash, (QStringList{"splash window hidden", "no splash window shown"}));
    QVERIFY(QFileInfo(rig.settings.folder()).isDir());
    QCOMPARE(rig.file("COM.TXT"), QStringLiteral("1"));
    QCOMPARE(rig.file("BTL.TXT"), QStringLiteral("7"));
    QCOMPARE(rig.file("KjSelect.txt"), QStringLiteral("0"));
    QCOMPARE(rig.link.portNumber(), 1);
    QCOMPARE(rig.link.baudRate(), 115200);
    QCOMPARE(rig.window.sendMode(), 0);
    QCOMPARE(rig.window.captionPanel().editorText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。"));
    auto *sets = rig.find<QComboBox>("Combo20");
    QCOMPARE(sets->count(), 10);
    QCOMPARE(sets->itemText(0), QStringLiteral("全部关闭（保存）"));
    QCOMPARE(sets->itemText(8), QStringLiteral("全部打开（不保存）"));
    QCOMPARE(sets->itemText(9), QStringLiteral("                     取消退出"));
    QCOMPARE(sets->currentIndex(), 4);
    QCOMPARE(rig.find<QPlainTextEdit>("Text13")->toPlainText(),
             QStringLiteral("·74HC595串并行输出芯片及其应用程序\n·NE5532制作的耳机放大器\n"
                            "·红外线摄像机的原理特性及其选择"));
    // There is no file to fill the second editor from, so it stays empty.
    QCOMPARE(rig.window.captionPanel().secondEditorText(), QString());
    // Nothing else was written; the files of the features come when they are used.
    QCOMPARE(QDir(rig.settings.folder()).entryList(QDir::Files),
             (QStringList{"BTL.TXT", "COM.TXT", "KjSelect.txt"}));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void MainWindowTest::startFromAPreparedFolder()
{
    WindowRig rig;
    QDir(rig.dir.path()).mkpath("SaveFiles");   // copied from Windows, in its own case
    const QString folder = QDir(rig.dir.path()).filePath("SaveFiles");
    // Plants files in the prepared folder, bypassing any store. A failed QVERIFY ends only the
    // lambda.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The names differ in case from the ones the program uses, and each still has to be found.
    put("com.txt", "3");
    // The line end must not disturb the number: index 3 gives 9600 below.
    put("BTL.TXT", "3\r\n");
    put("gb_dl_dz.TXT", "1");
    put("XINGHAO.TXT", "0");
    put("Fszk_Gdd.TXT", platform::toGbk("滚动\r\n两行"));
    put("FSZK_JZD.TXT", platform::toGbk("静止大字"));
    // This record and the next file disagree on purpose: line spacing 7 against 8, offset 9
    // against 10, position 300 against 200. The result then shows which of the two won.
    put("jz_zkda_cs.txt", "255\r\n0\r\n2\r\n32\r\n7\r\n9\r\n300\r\n-1\r\n-1\r\n4\r\n1");
    put("JZ_CHAR_CS.TXT", "8\r\n10\r\n0200\r\n3\r\n2");
    put("END_FS_MODE.TXT", "2");
    // Two lines separated by a bare LF; only the first is loaded into the second editor.
    put("jznr.txt", platform::toGbk("第二编辑框\nmore"));
    put("kjselect.TXT", "1");
    {
        QFile title(QDir(rig.dir.path()).filePath("softwarename.txt"));
        QVERIFY(title.open(QIODevice::WriteOnly));
        title.write(platform::toGbk("本台字幕\r\n"));
    }
    // The window reads the folder as found.
    settings::SettingsStore found(folder);
    // A window of its own on the prepared folder. The rig lends the link, clock and dialogs, and
    // its own window is never started.
    shell::MainWindow window(rig.link, rig.clock, rig.dialogs, found, rig.dir.path());
    window.startUp();
    QCOMPARE(window.windowTitle(), QStringLiteral("本台字幕"));
    QCOMPARE(window.findChild<QComboBox *>("Combo1")->currentIndex(), 3);
    QCOMPARE(rig.link.portNumber(), 3);
    QCOMPARE(rig.link.baudRate(), 9600);
    QCOMPARE(window.destinationOption(), devlink::DestinationOption::OneAddress);
    QCOMPARE(window.modelIndex(), 0);
    QCOMPARE(window.sendMode(), 2);
    QCOMPARE(window.captionPanel().editorText(), QStringLiteral("静止大字"));
    // The text for mode 0 is loaded too, although the program starts in mode 2, so that a later
    // change of mode finds it.
    QCOMPARE(window.captionPanel().memory().text(0), QStringLiteral("滚动\r\n两行"));
    // The static text parameters of the last run win over the mode's record.
    const captions::StaticOptionValues o = window.captionPanel().staticOptions();
    QCOMPARE(o.lineSpacing, 8);
    QCOMPARE(o.horizontalOffset, 10);
    QCOMPARE(o.verticalPosition, QStringLiteral("200"));
    QCOMPARE(o.brightness, 3);
    QCOMPARE(o.background, 2);
    QVERIFY(o.bold);   // only in the record
    QCOMPARE(window.captionPanel().secondEditorText(), QStringLiteral("第二编辑框"));
    // Existing files keep their names and, where start-up only reads them, their contents.
    QCOMPARE(QDir(folder).entryList({"kjselect*"}, QDir::Files), QStringList{"kjselect.TXT"});
    // Start-up creates this file with 0 when it is missing; an existing 1 must not be overwritten.
    QCOMPARE(platform::readFirstLine(folder, "KjSelect.txt").value_or("none"), QStringLiteral("1"));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void MainWindowTest::settingsFolderThatCannotBeWritten()
{
    WindowRig rig;
    // A file where the folder should be: nothing can be made in it.
    {
        // A file in the way blocks the folder for any user, while removed write permission would
        // not stop an administrator's account.
        QFile blocker(rig.settings.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    rig.window.startUp();
    QVERIFY(rig.window.isVisible());
    // Several files could not be written by now, yet there is a single message.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Warning);
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("无法写入设置文件夹“%1”（只读或磁盘已满）。程序可以继续使用，但这次的设置不会被保存。")
                 .arg(QDir::toNativeSeparators(rig.settings.folder())));
    // The program still runs: the defaults are in place and a send goes out.
    QCOMPARE(rig.window.sendMode(), 0);
    QCOMPARE(rig.link.portNumber(), 1);
    rig.window.chooseSendMode(1);
    // Closing tries to save again and fails again, which must not keep the window open.
    QVERIFY(rig.window.close());
    QCOMPARE(rig.dialogs.messages.size(), 1);   // told once a run
    // The obstacle is left alone and not deleted to make room for the folder.
    QVERIFY(QFileInfo(rig.settings.folder()).isFile());
}

void MainWindowTest::picture()
{
    WindowRig rig;
    {
        QFile book(QDir(rig.dir.path()).filePath("data.txt"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        // Two lines make a record, the address and then the name. The last name is empty and its
        // record still counts, which makes four.
        book.write(platform::toGbk("1\r\n一号演播室\r\n2\r\n新闻中心大厅\r\n3\r\n门口电视墙\r\n12\r\n\r\n"));
    }
    QVERIFY(rig.settings.ensureFolder());
    QVERIFY(rig.settings.writeFile("Lv1Checked.TXT", "1010"));
    rig.window.startUp();
    QCOMPARE(rig.find<QGroupBox>("Frame13")->title(), QStringLiteral("设备地址队列 -- 共有4条设备地址记录"));
    // The prompt is put up directly, with no send under way.
    rig.window.overlay().ShowPrompt(operation::kSendingText);
    const QImage shot = rig.window.grab().toImage();
    QVERIFY(shot.save(QDir::temp().filePath("captionpub-main-window.png")));
    // The prompt box is drawn: yellow, with the red text of its prompt.
    const qreal ratio = shot.devicePixelRatio();
    const QRect box = rig.find<QLabel>("Text11")->geometry();
    int yellow = 0;
    int red = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // The loops count logical pixels, the image has physical ones: at a ratio of 2, x =
            // 100 reads column 200.
            const QColor c = shot.pixelColor(int(x * ratio), int(y * ratio));
            if (c.red() > 240 && c.green() > 240 && c.blue() < 30)
                ++yellow;
            else if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    }
    // More than half of the box has to be yellow, which leaves room for the text and the frame.
    QVERIFY2(yellow > box.width() * box.height() / 2, qPrintable(QString::number(yellow)));
    // A low limit, because smoothed letters have few pixels of full red.
    QVERIFY2(red > 30, qPrintable(QString::number(red)));
    // The lists show only while the operator chooses from them.
    for (const char *name : {"Combo1", "Combo2", "Combo8"})
        QVERIFY2(!rig.find<QComboBox>(name)->isVisible(), name);
    // Nothing the operator sees is cut by the window's edges; only the
    // buttons kept beyond the right edge on purpose lie outside.
    for (QWidget *w : rig.window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || dynamic_cast<widgets::OffEdgeButton *>(w))
            continue;
        QVERIFY2(rig.window.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
}

void MainWindowTest::noControlCutOrCovered_data()
{
    QTest::addColumn<int>("mode");    // the send mode, for the caption panel
    QTest::addColumn<int>("panel");   // the panel in front
    QTest::addColumn<bool>("menu");   // the other functions open
    const struct {
        const char *name;
        int mode;
        int panel;
    } views[] = {
        {"scroll large", captions::ScrollLarge, shell::CaptionPanelInFront},
        {"scroll small", captions::ScrollSmall, shell::CaptionPanelInFront},
        {"static large", captions::StaticLarge, shell::CaptionPanelInFront},
        {"static small", captions::StaticSmall, shell::CaptionPanelInFront},
        {"scroll parameters", captions::ScrollLarge, shell::ScrollParametersInFront},
        {"boot scroll", captions::ScrollLarge, shell::BootScrollInFront},
        {"static logo", captions::ScrollLarge, shell::StaticLogoInFront},
        {"picture text", captions::ScrollLarge, shell::PictureTextInFront},
    };
    for (const auto &view : views) {
        // Eight views, each with the other functions closed and open, make 16 rows.
        for (bool menu : {false, true}) {
            QTest::addRow("%s%s", view.name, menu ? ", other functions" : "")
                << view.mode << view.panel << menu;
        }
    }
}

void MainWindowTest::noControlCutOrCovered()
{
    QFETCH(int, mode);
    QFETCH(int, panel);
    QFETCH(bool, menu);
    WindowRig rig;
    rig.window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // The mode comes first: choosing it brings the caption panel to the front and would undo a
    // panel opened before.
    rig.window.chooseSendMode(mode);
    switch (panel) {
    case shell::ScrollParametersInFront: QTest::mouseClick(rig.find<QPushButton>("Command5"), Qt::LeftButton); break;
    case shell::BootScrollInFront: rig.window.openBootScrollEditor(); break;
    case shell::StaticLogoInFront: rig.window.openStaticLogoPanel(); break;
    case shell::PictureTextInFront: rig.window.openPictureTextPanel(); break;
    default: break;
    }
    // Confirms that the wanted view is really in front before its layout is judged.
    QCOMPARE(rig.window.currentPanel(), panel);
    if (menu) {
        auto *opener = rig.find<QLabel>("Label8");
        QTest::mouseClick(opener, Qt::LeftButton);
        QCOMPARE(opener->text(), QStringLiteral("收起其他功能"));
        // The longest of the last operations.
        QString longest;
        // The length is counted in characters. The longest text puts the most strain on the room
        // for the last operation.
        for (int item = 0; item < devices::kMenuItemCount; ++item) {
            if (devices::LastOperationText(item).size() > longest.size())
                longest = devices::LastOperationText(item);
        }
        rig.window.otherFunctions().lastOperation().setText(longest);
    }
    // Lets pending layout and paint work finish, so the positions measured below are final.
    QApplication::processEvents();
    // The row's name becomes the file name, with spaces and commas turned into dashes: "static
    // logo, other functions" gives static-logo-other-functions.
    const QString file = QStringLiteral("captionpub-layout-%1.png")
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[ ,]+"), "-"));
    QVERIFY(rig.window.grab().save(QDir::temp().filePath(file)));
    const QStringList faults = LayoutFaults(rig.window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// The macro only defines main(), so the two tests below it still belong to the class and run as
// declared there.
QTEST_MAIN(MainWindowTest)
void MainWindowTest::firstPaintComesBeforeTheHiddenParts()
{
    WindowRig rig;
    // Installed before start-up, so the first paint cannot be missed.
    StartWatch watch(rig.window);
    QVERIFY(!rig.window.deferredPartsBuilt());
    rig.window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // Runs the event loop while it waits, which is what lets the paint and the later building
    // happen.
    QTRY_VERIFY(watch.painted);
    QVERIFY(!watch.builtAtPaint);
    QCOMPARE(watch.namesAtPaint, QStringList());
    // Then built by the window itself, each once, hidden, as start-up left them.
    QTRY_VERIFY(rig.window.deferredPartsBuilt());
    for (const QString &name : StartWatch::HiddenPartNames()) {
        // Searched directly, because find() would do the building that is to be seen happening by
        // itself.
        QList<QWidget *> found = rig.window.findChildren<QWidget *>(name);
        found.removeIf([&](QWidget *w) { return w->window() != &rig.window; });   // Form2's views
        QVERIFY2(found.size() == 1, qPrintable(name));
        QVERIFY2(!found.first()->isVisible(), qPrintable(name));
    }
    auto &sets = rig.window.otherFunctions().displaySets();
    QCOMPARE(sets.count(), devices::DisplaySetItems().size());
    QCOMPARE(sets.currentIndex(), int(devices::kDisplaySetCancel));
    // The sample is stored with CR LF and the editor returns LF, so it is converted before
    // comparing.
    QCOMPARE(rig.window.findChild<QPlainTextEdit *>("Text13")->toPlainText(),
             settings::fromCrLf(program::RenderSourceSample()));
    QCOMPARE(rig.window.otherFunctions().opener().text(), devices::kOpenerDesignCaption);
}

void MainWindowTest::openerClickBeforeTheHiddenPartsOpensTheMenu()
{
    WindowRig rig;
    // The opener belongs to the first paint, so it exists while the menu it opens does not.
    QLabel &opener = rig.window.otherFunctions().opener();
    StartWatch watch(rig.window, &opener);
    bool clickedBeforeBuilt = false;
    watch.afterPaint = [&] {
        // Recorded right before the click, as proof that it really came ahead of the building.
        clickedBeforeBuilt = !rig.window.deferredPartsBuilt();
        QTest::mouseClick(&opener, Qt::LeftButton);
    };
    rig.window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QTRY_COMPARE(watch.presses, 1);
    QVERIFY(clickedBeforeBuilt);
    // The filter sees the press before the label does, so this is the state in which the click was
    // received. The click itself has to build what it needs.
    QVERIFY(!watch.builtAtPress);
    // Open, and still open once the window has built the rest.
    QTRY_VERIFY(rig.window.deferredPartsBuilt());
    // The menu was built for the click, and the window's own later turn must not build a second
    // one.
    QCOMPARE(rig.window.findChildren<QFrame *>("Frame1").size(), 1);   // Form2's is no frame
    QVERIFY(rig.window.otherFunctions().isOpen());
    QCOMPARE(opener.text(), devices::kOpenerCloseCaption);
    for (const char *name : {"Frame1", "Label2_20", "Label19", "DiagnosticRow"})
        QVERIFY2(rig.window.findChild<QWidget *>(name)->isVisible(), name);
    // The open menu takes the place of the address book, which returns at the end when the menu is
    // closed.
    QVERIFY(!rig.window.addressBook().isVisible());
    QCOMPARE(rig.window.findChild<QLabel *>("Label2_8")->text(), QStringLiteral("⒎ 指定地址当前字幕信息"));
    // The pointer over the panel closes the port list, as with a menu built at start.
    rig.window.openPortList();
    auto *ports = rig.window.findChild<QComboBox *>("Combo1");
    QVERIFY(ports->isVisible());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(rig.window.findChild<QFrame *>("Frame1"), &enter);
    QVERIFY(!ports->isVisible());
    // A second click closes it.
    QTest::mouseClick(&opener, Qt::LeftButton);
    QVERIFY(!rig.window.otherFunctions().isOpen());
    QCOMPARE(opener.text(), devices::kOpenerOpenCaption);
    QVERIFY(!rig.window.findChild<QWidget *>("Frame1")->isVisible());
    QVERIFY(rig.window.addressBook().isVisible());
}

#include "test_main_window.moc"
