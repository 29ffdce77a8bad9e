// The progress window of long operations: its line, its stop button, and that
// the main window's input blocker leaves it usable.

#include "widgets/input_blocker.h"
#include "widgets/progress_window.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void textUpdates();
    void stopButtonWhileTheMainWindowIsBusy();
    void closingAsksToStop();
    void beginForgetsAnEarlierStop();
};

void ProgressWindowTest::textUpdates()
{
    QWidget owner;
    // Must be declared after its owner. Locals go in reverse order, so the child leaves its parent
    // first; the other way round the parent would delete an object that lives on the stack.
    widgets::ProgressWindow progress(&owner);
    progress.begin(QStringLiteral("扫描连接的设备"), QStringLiteral("停止扫描"));
    QVERIFY(progress.isVisible());
    QVERIFY(progress.isWindow());
    QCOMPARE(progress.windowTitle(), QStringLiteral("扫描连接的设备"));
    QCOMPARE(progress.stopButton()->text(), QStringLiteral("停止扫描"));
    progress.setText(QStringLiteral("正在扫描地址 1（第1个，共4个）…"));
    progress.setText(QStringLiteral("正在扫描地址 5（第2个，共4个）…"));
    QCOMPARE(progress.text(), QStringLiteral("正在扫描地址 5（第2个，共4个）…"));
    auto *label = progress.findChild<QLabel *>(QStringLiteral("progressText"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("正在扫描地址 5（第2个，共4个）…"));
    // The line and the button fit the window, the line its label.
    QVERIFY(progress.rect().contains(label->geometry()));
    QVERIFY(progress.rect().contains(progress.stopButton()->geometry()));
    // A label can lie inside the window and still cut its text off, so the text is also measured
    // in the label's own font.
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
    const QString dir = qEnvironmentVariable("CAPTIONPUB_PICTURES");
    if (!dir.isEmpty())
        progress.grab().save(dir + QStringLiteral("/progress_window.png"));
    progress.finish();
    QVERIFY(!progress.isVisible());
}

void ProgressWindowTest::stopButtonWhileTheMainWindowIsBusy()
{
    QWidget owner;
    owner.show();
    widgets::InputBlocker blocker(&owner);
    widgets::ProgressWindow progress(&owner);
    progress.begin(QStringLiteral("扫描连接的设备"), QStringLiteral("停止扫描"));
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    // Taken once the window is up, so the click below falls while the owner is busy. The progress
    // window is a child of the blocked owner but a window of its own, and its events must pass.
    widgets::BusyGuard busy(blocker);
    QVERIFY(!progress.stopRequested());
    QTest::mouseClick(progress.stopButton(), Qt::LeftButton);
    QVERIFY(progress.stopRequested());
    QVERIFY(!progress.stopButton()->isEnabled());
}

void ProgressWindowTest::closingAsksToStop()
{
    QWidget owner;
    widgets::ProgressWindow progress(&owner);
    progress.begin(QStringLiteral("扫描连接的设备"), QStringLiteral("停止扫描"));
    // Closing is the other way to ask for a stop: the close goes ahead, and stopRequested()
    // reports it just as it does a click on the button.
    QVERIFY(progress.close());
    QVERIFY(progress.stopRequested());
}

void ProgressWindowTest::beginForgetsAnEarlierStop()
{
    QWidget owner;
    widgets::ProgressWindow progress(&owner);
    progress.begin(QStringLiteral("扫描连接的设备"), QStringLiteral("停止扫描"));
    progress.setText(QStringLiteral("正在扫描地址 5（第2个，共4个）…"));
    // Asks for the stop without a click. What counts is the state after the second begin(): no
    // stop asked for, the button enabled with its new caption, and the earlier operation's line
    // emptied.
    progress.requestStop();
    progress.finish();
    progress.begin(QStringLiteral("下载字库"), QStringLiteral("停止下载"));
    QVERIFY(!progress.stopRequested());
    QVERIFY(progress.stopButton()->isEnabled());
    QCOMPARE(progress.stopButton()->text(), QStringLiteral("停止下载"));
    QCOMPARE(progress.text(), QString());
}

// The test needs a QApplication for its widgets, which QTEST_MAIN creates. The .moc include has to
// follow the class, as a Q_OBJECT class defined in a .cpp gets its meta-object code that way.
QTEST_MAIN(ProgressWindowTest)
#include "test_progress_window.moc"
