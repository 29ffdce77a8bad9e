// "通信记录" from the caption editor's context menu, with the mouse: a
// right click on the editor, a click on the entry; the window then shows
// the caption the operator sends with "刷新发送" while it goes out.

#include "shell/main_window.h"
#include "support/link_rig.h"
#include "widgets/traffic_log_window.h"

#include "link/traffic_log.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace testing;

namespace {
struct WindowRig : LinkRig {
    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};
    template <typename T> T *find(const QString &name) { return window.findChild<T *>(name); }
};
} // namespace

class TrafficLogMenuTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheEditorMenuAndShowsASend();
};

void TrafficLogMenuTest::opensFromTheEditorMenuAndShowsASend()
{
    WindowRig rig;
    rig.link.trafficLog().setTimeSource([&rig] {
        return QDateTime(QDate(2026, 12, 15), QTime(21, 0)).addMSecs(rig.clock.nowMs());
    });
    rig.window.startUp();
    QCoreApplication::processEvents();   // the port test of start-up
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *editor = rig.find<QPlainTextEdit>("RichTextBox1_0");

    // A right click on the editor, through the window as the system sends it.
    const QPoint at = editor->viewport()->mapTo(&rig.window, editor->viewport()->rect().center());
    QTest::mouseClick(rig.window.windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *entry = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("通信记录"))
            entry = a;
    }
    QVERIFY(entry);
    QVERIFY(!rig.window.trafficLogWindow());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    widgets::TrafficLogWindow *log = rig.window.trafficLogWindow();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    QCOMPARE(log->windowTitle(), QStringLiteral("通信记录"));
    QVERIFY(log->isWindow());
    const QStringList before = log->shownLines();

    // "刷新发送": the frame shows in the window while the send goes on.
    editor->setPlainText(QStringLiteral("AB"));
    QStringList seenDuringSend;
    rig.clock.onPause = [&] {
        // As the real clock does: the event loop runs while the send pauses.
        QCoreApplication::processEvents();
        if (seenDuringSend.isEmpty() && log->shownLines().size() > before.size())
            seenDuringSend = log->shownLines().mid(before.size());
    };
    QTest::mouseClick(rig.find<QPushButton>("Command25_0"), Qt::LeftButton);
    rig.clock.onPause = nullptr;
    const QString frame = QStringLiteral("COM1（/dev/fake1） | 115200 | 发送 | 0x22 滚动字幕刷新 | 地址 255 | "
                                         "13 字节 | 5A 5B FF 22 00 00 00 00 04 A3 C1 A3 C2 | 已发送");
    QCOMPARE(seenDuringSend.size(), 1);
    QVERIFY2(seenDuringSend[0].endsWith(frame), qPrintable(seenDuringSend[0]));

    // A second time from the menu: the same window comes to the front.
    log->close();
    QTest::mouseClick(rig.window.windowHandle(), Qt::RightButton, {}, at);
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("通信记录"))
            entry = a;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QCOMPARE(rig.window.trafficLogWindow(), log);
    QVERIFY(log->isVisible());
    QVERIFY(log->shownLines().last().endsWith(frame));
}

QTEST_MAIN(TrafficLogMenuTest)
#include "test_traffic_log_menu.moc"
