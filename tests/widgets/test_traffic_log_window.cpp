// "通信记录" as the operator uses it: the last lines of the log files, new
// lines as they are written, the command and address filters chosen with
// the mouse and the keyboard, lines chosen with clicks and copied with
// Ctrl+C and "复制", and "打开日志文件夹".

#include "link/command_frame.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"
#include "widgets/traffic_log_window.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime kBase(QDate(2026, 12, 15), QTime(21, 0));

// A log writing into a folder, stamped n ms after 21:00 for the n-th line.
struct LogRig {
    LogRig()
    {
        log.openFile(devlink::TrafficLogFolder(dir.path()));
        log.setTimeSource([this] { return kBase.addMSecs(stamp++); });
    }
    QString folder() const { return devlink::TrafficLogFolder(dir.path()); }
    void probe(quint8 address) { log.written(devlink::ScanProbeCommand(address), 0); }
    void reply(quint8 address)
    {
        log.replied({devlink::ReplyResult::Answered, QByteArray(1, char(address)), 1, 301, 0});
    }
    void captionsOff(const QByteArray &queue)
    {
        devlink::Destination d;
        d.queueAddresses = queue;
        log.written(devlink::CaptionsSwitchHeader(d, false) + devlink::QueueBlock(d), 0);
    }

    QTemporaryDir dir;
    devlink::TrafficLog log;
    int stamp = 0;
};

QString Line(int ms, const QString &rest)
{
    return QStringLiteral("2026-12-15 21:00:00.%1 |  | 0 | ").arg(ms, 3, 10, QLatin1Char('0')) + rest;
}

const QString kProbe1 = Line(0, "发送 | 0x16 扫描设备 | 地址 1 | 6 字节 | 5A 5B 01 16 01 02 | 已发送");
const QString kReply1 = Line(1, "接收 | 0x16 扫描设备 | 地址 1 | 1 字节 | 01 | 收到应答");
const QString kOff = Line(2, "发送 | 0x19 关闭字幕 | 地址 255，队列 1 7 | 8 字节 | 5A 5B FF 19 00 02 01 07 | 已发送");
const QString kProbe7 = Line(3, "发送 | 0x16 扫描设备 | 地址 7 | 6 字节 | 5A 5B 07 16 01 02 | 已发送");
const QString kReply7 = Line(4, "接收 | 0x16 扫描设备 | 地址 7 | 1 字节 | 07 | 收到应答");

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

QPoint RowCentre(QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

// Opens the combo's list with a click and clicks the entry with this text.
void ChooseWithMouse(QComboBox *combo, const QString &text)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // The list ignores a release that comes within a double click's time of
    // its opening (initTestCase makes that time short).
    QTest::qWait(10);
    const QModelIndex index = view->model()->index(combo->findText(text), 0);
    view->scrollTo(index);
    // The pointer comes over the entry first, as a hand's does: the list
    // takes the entry under it as its current one.
    QTest::mouseMove(view->viewport(), view->visualRect(index).center());
    QTRY_COMPARE(view->currentIndex(), index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTRY_VERIFY(!view->isVisible());
}

} // namespace

class TrafficLogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lastLinesThenLive();
    void keepsTheLastThousand();
    void filters();
    void copySelectedLines();
    void opensTheLogFolder();
    void withoutLogFiles();
};

void TrafficLogWindowTest::initTestCase()
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
}

void TrafficLogWindowTest::lastLinesThenLive()
{
    LogRig rig;
    rig.probe(1);
    rig.reply(1);
    // A line cut by a crash ends the file: it is left out.
    {
        QFile f(QDir(rig.folder()).filePath("traffic.log"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("2026-12-15 21:00:00.100 | COM1 | 0 | 发");
    }
    widgets::TrafficLogWindow window(rig.log);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("通信记录"));
    QCOMPARE(window.shownLines(), (QStringList{kProbe1, kReply1}));
    QCOMPARE(child<QLabel>(window, "lineCount")->text(), QStringLiteral("显示 2 行，共 2 行"));

    // Written while the window is open: shown once the event loop runs.
    rig.captionsOff(QByteArray("\x01\x07", 2));
    QCOMPARE(window.shownLines().size(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(window.shownLines(), (QStringList{kProbe1, kReply1, kOff}));
    QCOMPARE(child<QLabel>(window, "lineCount")->text(), QStringLiteral("显示 3 行，共 3 行"));
    QVERIFY(window.grab().save(QDir::temp().filePath("captionpub-traffic-log.png")));
}

void TrafficLogWindowTest::keepsTheLastThousand()
{
    LogRig rig;
    widgets::TrafficLogWindow window(rig.log);
    for (int i = 0; i < 1005; ++i)
        rig.probe(quint8(i % 255));
    QCoreApplication::processEvents();
    const QStringList shown = window.shownLines();
    QCOMPARE(shown.size(), 1000);
    QVERIFY2(shown.first().startsWith(QStringLiteral("2026-12-15 21:00:00.005 ")), qPrintable(shown.first()));
    QVERIFY2(shown.last().startsWith(QStringLiteral("2026-12-15 21:00:01.004 ")), qPrintable(shown.last()));
}

void TrafficLogWindowTest::filters()
{
    LogRig rig;
    rig.probe(1);
    rig.reply(1);
    rig.captionsOff(QByteArray("\x01\x07", 2));
    rig.probe(7);
    rig.reply(7);
    widgets::TrafficLogWindow window(rig.log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *commands = child<QComboBox>(window, "commandFilter");
    auto *address = child<QLineEdit>(window, "addressFilter");
    QCOMPARE(commands->currentText(), QStringLiteral("全部命令"));
    QCOMPARE(commands->count(), devlink::TrafficCommandNames().size() + 1);

    ChooseWithMouse(commands, QStringLiteral("扫描设备"));
    QCOMPARE(window.shownLines(), (QStringList{kProbe1, kReply1, kProbe7, kReply7}));
    QCOMPARE(child<QLabel>(window, "lineCount")->text(), QStringLiteral("显示 4 行，共 5 行"));

    // The address of the frame or one of its queue.
    QTest::mouseClick(address, Qt::LeftButton);
    QTest::keyClicks(address, "7");
    QCOMPARE(window.shownLines(), (QStringList{kProbe7, kReply7}));
    ChooseWithMouse(commands, QStringLiteral("全部命令"));
    QCOMPARE(window.shownLines(), (QStringList{kOff, kProbe7, kReply7}));
    ChooseWithMouse(commands, QStringLiteral("关闭字幕"));
    QCOMPARE(window.shownLines(), QStringList{kOff});
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClicks(address, "1");
    QCOMPARE(window.shownLines(), QStringList{kOff});
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClicks(address, "2");
    QCOMPARE(window.shownLines(), QStringList());
    QTest::keyClick(address, Qt::Key_Backspace);
    QCOMPARE(window.shownLines(), QStringList{kOff});

    // A new line goes through the filter as it comes.
    ChooseWithMouse(commands, QStringLiteral("扫描设备"));
    rig.captionsOff(QByteArray("\x03", 1));
    rig.probe(3);
    QCoreApplication::processEvents();
    QCOMPARE(window.shownLines().size(), 5);
    QVERIFY(window.shownLines().last().contains(QStringLiteral("| 0x16 扫描设备 | 地址 3 |")));
}

void TrafficLogWindowTest::copySelectedLines()
{
    LogRig rig;
    rig.probe(1);
    rig.reply(1);
    rig.captionsOff(QByteArray("\x01\x07", 2));
    rig.probe(7);
    widgets::TrafficLogWindow window(rig.log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *list = child<QListWidget>(window, "trafficLines");
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();

    // A click, a Ctrl+click, then Ctrl+C: the two lines in their order.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(list, 0));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), kProbe1 + "\n" + kProbe7 + "\n");

    // Shift+click takes the lines between; "复制" copies them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowCentre(list, 2));
    QTest::mouseClick(child<QPushButton>(window, "copyButton"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(window, "copyButton")->text(), QStringLiteral("复制"));
    QCOMPARE(clipboard->text(), kReply1 + "\n" + kOff + "\n");

    // Nothing chosen: every line the filter shows.
    list->clearSelection();
    ChooseWithMouse(child<QComboBox>(window, "commandFilter"), QStringLiteral("扫描设备"));
    QTest::mouseClick(child<QPushButton>(window, "copyButton"), Qt::LeftButton);
    QCOMPARE(clipboard->text(), kProbe1 + "\n" + kReply1 + "\n" + kProbe7 + "\n");
}

void TrafficLogWindowTest::opensTheLogFolder()
{
    LogRig rig;
    widgets::TrafficLogWindow window(rig.log);
    QList<QUrl> opened;
    window.setOpenUrl([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    window.show();
    auto *button = child<QPushButton>(window, "openFolderButton");
    QCOMPARE(button->text(), QStringLiteral("打开日志文件夹"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QDir(rig.dir.path()).filePath("log"))});
}

// A log with no files (the settings folder could not be written): the
// lines still show, the folder button rests.
void TrafficLogWindowTest::withoutLogFiles()
{
    devlink::TrafficLog log;
    log.setTimeSource([] { return kBase; });
    widgets::TrafficLogWindow window(log);
    QList<QUrl> opened;
    window.setOpenUrl([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    window.show();
    QVERIFY(!child<QPushButton>(window, "openFolderButton")->isEnabled());
    QTest::mouseClick(child<QPushButton>(window, "openFolderButton"), Qt::LeftButton);
    QVERIFY(opened.isEmpty());
    log.written(devlink::EraseFontLibraryCommand(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(window.shownLines(),
             QStringList{Line(0, "发送 | 0x90 擦除字库 | 地址 255 | 5 字节 | 5A 5B FF 90 00 | 已发送")});
    // Escape closes it, as the other text windows.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TrafficLogWindowTest)
#include "test_traffic_log_window.moc"
