// The open-file dialogs as the operator meets them: Qt's own dialog opens in
// the program folder, each filter lists the files it should (a folder with a
// font file, two pictures and a text file), and a file picked in the list
// and accepted reaches the operation.

#include "support/link_rig.h"
#include "support/sim_line.h"

#include "devices/font_library.h"
#include "pictures/picture_download.h"
#include "pictures/picture_file.h"
#include "widgets/widget_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The real file dialog; messages and questions recorded.
class RealFileDialogs : public platform::Dialogs {
public:
    explicit RealFileDialogs(testing::ScriptedDialogs &recorded) : recorded_(recorded)
    {
        // The helpers below find the list, the filter box and the buttons as child widgets of a
        // QFileDialog, and a native dialog would offer none of these.
        files.setNativeFileDialog(false);
    }
    void message(const QString &title, const QString &text, platform::MessageIcon icon) override
    {
        recorded_.message(title, text, icon);
    }
    bool question(const QString &title, const QString &text, bool defaultYes) override
    {
        return recorded_.question(title, text, defaultYes);
    }
    // Blocks in the dialog's own event loop until it closes, so WhenDialogOpens has to be called
    // before whatever leads here.
    QString chooseOpenFile(const QString &title, const QString &filter) override
    {
        return files.chooseOpenFile(title, filter);
    }

    widgets::WidgetDialogs files;

private:
    // Held by reference, so the recorder must outlive this object; each test declares it, or the
    // rig that owns it, first.
    testing::ScriptedDialogs &recorded_;
};

// Runs act on the file dialog once it is open (it runs its own event loop);
// the dialog is cancelled afterwards if act left it open.
void WhenDialogOpens(const std::function<void(QFileDialog &)> &act)
{
    // On the heap because this function returns before the dialog exists. The timer holds its own
    // copy of act, but anything act captures by reference must live until the dialog has closed.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Null while no modal widget is up, or when it is not a file dialog; the next tick, 10 ms
        // later, looks again.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before act runs, since act may spin the event loop and another tick would then
        // start it a second time on the same dialog. The deletion is deferred because this code
        // runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        // Also reached when a check inside act fails, so the blocked call returns instead of
        // hanging the test. After an accepted pick the dialog is already hidden and its result
        // stands.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

QListView *ListOf(QFileDialog &dialog)
{
    // Looked up by the object name Qt gives the widget; null if there is none, which Listed turns
    // into an empty list and Pick into a failure.
    return dialog.findChild<QListView *>(QStringLiteral("listView"));
}

// The names the dialog's list shows, sorted.
QStringList Listed(QFileDialog &dialog)
{
    QListView *list = ListOf(dialog);
    QStringList names;
    if (!list)
        return names;
    const QAbstractItemModel *model = list->model();
    // Rows are counted under the view's root index, which is the folder on show; the model's own
    // top level is not that folder.
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        names << model->index(row, 0, list->rootIndex()).data().toString();
    names.sort();
    return names;
}

// Chooses a filter as a person does: the file type list, one step down at a time.
void ChooseFilter(QFileDialog &dialog, int index)
{
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    types->setFocus();
    // Key presses make the combo box emit its activated signal as a user's choice does, which
    // setCurrentIndex would not. The index must exist in the list: the selection stops at the last
    // entry, so a larger one would never be reached.
    while (types->currentIndex() < index)
        QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentIndex(), index);
}

// Clicks the file in the list, then the dialog's open button.
void Pick(QFileDialog &dialog, const QString &name)
{
    QListView *list = ListOf(dialog);
    QVERIFY(list);
    // The dialog's file model fills in the background, so the name may be missing at first; this
    // keeps processing events until it appears or the wait times out.
    QTRY_VERIFY(Listed(dialog).contains(name));
    const QAbstractItemModel *model = list->model();
    QModelIndex item;
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        if (model->index(row, 0, list->rootIndex()).data().toString() == name)
            item = model->index(row, 0, list->rootIndex());
    // An item scrolled out of sight has a rectangle outside the viewport, and the click would miss
    // it.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QPushButton *open = buttons->button(QDialogButtonBox::Open);
    // Shows that the click on the list took effect; a disabled button would ignore the next click.
    QVERIFY(open && open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
}

} // namespace

class WidgetDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filtersListTheirFiles_data();
    void filtersListTheirFiles();
    void fontFilePickedReachesTheErase();
    void pngPickedReachesThePictureDownload();

private:
    // Shared by all the tests and removed with its contents when the test object is destroyed.
    QTemporaryDir folder_;
    QImage picture_;
};

void WidgetDialogsTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    // The program folder holds the operator's files.
    qputenv("CAPTIONPUB_HOME", folder_.path().toLocal8Bit());
    QFile font(QDir(folder_.path()).filePath(QStringLiteral("HZK16.bin")));
    QVERIFY(font.open(QIODevice::WriteOnly));
    font.write(QByteArray(devices::kFontLibraryBytes, char(0x3C)));
    font.close();
    picture_ = QImage(32, 8, QImage::Format_RGB32);
    picture_.fill(Qt::white);
    // Blackens (0,0) to (7,7) and leaves the rest white, a pattern that shows up swapped rows or
    // reversed bits in the download test.
    for (int x = 0; x < 8; ++x)
        picture_.setPixel(x, x, qRgb(0, 0, 0));
    QVERIFY(picture_.save(QDir(folder_.path()).filePath(QStringLiteral("logo.png"))));
    QVERIFY(picture_.save(QDir(folder_.path()).filePath(QStringLiteral("station.bmp"))));
    // Matches neither the *.bin nor the picture patterns, so it should be listed only under the
    // (*) filter.
    QFile notes(QDir(folder_.path()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a font\r\n");
}

void WidgetDialogsTest::filtersListTheirFiles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("listed");
    const QStringList fontFilters{QStringLiteral("All files (*.bin)"), QStringLiteral("所有文件 (*)")};
    QTest::newRow("font files") << devices::kFontDialogTitle << devices::kFontFilter << fontFilters << 0
                                << QStringList{"HZK16.bin"};
    // Expected names stand in the order Listed sorts them, by character code, so the capital H
    // comes before the small letters.
    QTest::newRow("font dialog, all files") << devices::kFontDialogTitle << devices::kFontFilter << fontFilters << 1
                                            << QStringList{"HZK16.bin", "logo.png", "notes.txt", "station.bmp"};
    QTest::newRow("pictures") << pictures::kPictureDialogTitle << pictures::kPictureFilter
                              << QStringList{QStringLiteral("All files (*.bmp *.gif *.jpg *.ico *.jpeg *.png)")} << 0
                              << QStringList{"logo.png", "station.bmp"};
}

void WidgetDialogsTest::filtersListTheirFiles()
{
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QStringList, filters);
    QFETCH(int, chosen);
    QFETCH(QStringList, listed);
    testing::ScriptedDialogs recorded;
    RealFileDialogs dialogs(recorded);
    QString folder;
    QString windowTitle;
    QStringList nameFilters;
    QStringList seen;
    // Checks that fail in here leave only the lambda, so the values are copied out and compared
    // again once the dialog has closed.
    WhenDialogOpens([&](QFileDialog &dialog) {
        folder = dialog.directory().absolutePath();
        windowTitle = dialog.windowTitle();
        nameFilters = dialog.nameFilters();
        ChooseFilter(dialog, chosen);
        QTRY_COMPARE(Listed(dialog), listed);
        seen = Listed(dialog);
    });
    // The lambda leaves the dialog open, so WhenDialogOpens cancels it and the choice comes back
    // empty.
    QCOMPARE(dialogs.chooseOpenFile(title, filter), QString());
    QCOMPARE(folder, QDir(folder_.path()).absolutePath());
    QCOMPARE(windowTitle, title);
    QCOMPARE(nameFilters, filters);
    QCOMPARE(seen, listed);
}

void WidgetDialogsTest::fontFilePickedReachesTheErase()
{
    testing::SimLine line({sim::DeviceConfig{}});
    RealFileDialogs dialogs(line.dialogs);
    operation::OperationContext ctx{line.link, line.clock, dialogs, line.settings, line.prompts};
    // Set up before the erase starts, because the erase does not return while its dialog is open.
    WhenDialogOpens([](QFileDialog &dialog) { Pick(dialog, QStringLiteral("HZK16.bin")); });
    const devices::FontResult result = devices::EraseFontLibrary(ctx);
    QCOMPARE(result.chosenPath, QDir(folder_.path()).filePath(QStringLiteral("HZK16.bin")));
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 90 00"});
    // The message travels through RealFileDialogs to the recorder in the rig, although the file
    // choice came from the real dialog.
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("ok"));
}

void WidgetDialogsTest::pngPickedReachesThePictureDownload()
{
    testing::LinkRig rig;
    RealFileDialogs dialogs(rig.dialogs);
    operation::OperationContext ctx{rig.link, rig.clock, dialogs, rig.settings, rig.prompts};
    WhenDialogOpens([](QFileDialog &dialog) { Pick(dialog, QStringLiteral("logo.png")); });
    const pictures::PictureDownloadResult result =
        pictures::DownloadPicture(ctx, {{}, testing::ChoiceFor({255, {}})});
    QVERIFY(result.sent);
    QCOMPARE(result.size, QSize(32, 8));
    // Row order, one bit a dot, black set: the diagonal of the picture.
    QCOMPARE(result.bitmap.size(), 32);
    // 32 dots at one bit each make 4 bytes a row, so 8 rows give 32 bytes and row y starts at byte
    // y * 4. The leftmost dot is the highest bit: row 0 begins with 0x80, row 3 with 0x10, row 7
    // with 0x01.
    for (int y = 0; y < 8; ++y)
        QCOMPARE(quint8(result.bitmap.at(y * 4)), quint8(0x80 >> y));
    // The bitmap must appear in the port's output as one unbroken run of bytes.
    QVERIFY(rig.port().written().contains(result.bitmap));
}

QTEST_MAIN(WidgetDialogsTest)
#include "test_widget_dialogs.moc"
