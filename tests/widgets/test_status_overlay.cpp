/*
 * Checks the prompt that a StatusOverlay shows on its parent window and the send progress it puts
 * into a ProgressWindow shared with other operations. The overlay takes its clock and its beep
 * from outside, so the tests count beeps, read the recorded pauses and look at the prompt in the
 * middle of a wait. The progress window is optional and is set after construction; the overlay may
 * use it only while no other operation has it open.
 */
#include "widgets/status_overlay.h"
#include "support/fakes.h"
#include "widgets/progress_window.h"

#include <QPushButton>

#include <QtTest>

using namespace testing;

class StatusOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void flashShowsBeepsWaitsAndHides();
    void showThenFlashEndsHidden();
    void looksLikeThePromptBox();
    void sendProgressInTheProgressWindow();
    void sendProgressLeavesAnotherOperationsWindow();
};

void StatusOverlayTest::flashShowsBeepsWaitsAndHides()
{
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    int beeps = 0;
    bool visibleDuringWait = false;
    overlay.setBeep([&] { ++beeps; });
    // FlashPrompt returns with the prompt already hidden, so this hook is where the test can see
    // it up. The comparison with 1000 picks out the prompt's own wait should there be other
    // pauses. The window is never shown, hence isVisibleTo() rather than isVisible().
    clock.onPause = [&] {
        if (clock.pauses.last() == 1000)
            visibleDuringWait = overlay.isVisibleTo(&window);
    };
    overlay.FlashPrompt(operation::kDoneText, 1000);
    QCOMPARE(overlay.promptText(), QStringLiteral("\r\n操作完成"));
    QCOMPARE(beeps, 1);
    QVERIFY(visibleDuringWait);
    QVERIFY(clock.pauses.contains(1000));
    QVERIFY(!overlay.isVisibleTo(&window));
}

void StatusOverlayTest::showThenFlashEndsHidden()
{
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    overlay.setBeep([] {});
    overlay.ShowPrompt(operation::kSendingText);
    QVERIFY(overlay.isVisibleTo(&window));
    QCOMPARE(overlay.promptText(), QStringLiteral("\r\n正在发送 …"));
    QCOMPARE(clock.nowMs(), 1000);   // returns at once
    // Flashing over a prompt that is still up replaces its text, and at the end the box is hidden;
    // the earlier prompt does not come back.
    overlay.FlashPrompt(operation::kDoneText, 2000);
    QCOMPARE(overlay.promptText(), QStringLiteral("\r\n操作完成"));
    QVERIFY(!overlay.isVisibleTo(&window));
}

void StatusOverlayTest::looksLikeThePromptBox()
{
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    QCOMPARE(overlay.objectName(), QStringLiteral("Text11"));
    // At 15 twips to the pixel: 4080 / 15 = 272, 2175 / 15 = 145 and 735 / 15 = 49.
    QCOMPARE(overlay.geometry(), QRect(272, 272, 145, 49));   // 4080, 4080, 2175 x 735 twips
    QVERIFY(overlay.font().bold());
    QCOMPARE(overlay.font().pointSize(), 12);
    QVERIFY(!overlay.isVisibleTo(&window));
}

void StatusOverlayTest::sendProgressInTheProgressWindow()
{
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    overlay.ShowSendProgress(QStringLiteral("正在发送……剩余约 3 秒"));   // no window: nothing
    widgets::ProgressWindow progress(&window);
    overlay.setProgressWindow(&progress);
    overlay.ShowSendProgress(QStringLiteral("正在发送……剩余约 3 秒"));
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.windowTitle(), QStringLiteral("发送信息"));
    QCOMPARE(progress.text(), QStringLiteral("正在发送……剩余约 3 秒"));
    // Bytes on the wire cannot be called back: no stop button.
    QVERIFY(!progress.stopButton()->isVisible());
    // The window is open already, but through the overlay's own first call, so its line may
    // change. In the next test it is open for another operation and has to stay as it is.
    overlay.ShowSendProgress(QStringLiteral("正在发送……剩余约 2 秒"));
    QCOMPARE(progress.text(), QStringLiteral("正在发送……剩余约 2 秒"));
    overlay.HideSendProgress();
    QVERIFY(!progress.isVisible());
    // The window's next operation gets its button back.
    progress.begin(QStringLiteral("下载字库"), QStringLiteral("停止下载"));
    QVERIFY(progress.stopButton()->isVisible());
}

void StatusOverlayTest::sendProgressLeavesAnotherOperationsWindow()
{
    // The font library counts its blocks in the same window; a block's wait
    // for the wire must not take it over, nor close it.
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    widgets::ProgressWindow progress(&window);
    overlay.setProgressWindow(&progress);
    progress.begin(QStringLiteral("下载字库"), QStringLiteral("停止下载"));
    progress.setText(QStringLiteral("正在下载字库：第3块，共51块…"));
    overlay.ShowSendProgress(QStringLiteral("正在发送……剩余约 5 秒"));
    // The matching call after a progress that was not shown must do nothing either. That the
    // window is visible is not reason enough to close it; what counts is whether the overlay
    // opened it.
    overlay.HideSendProgress();
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.windowTitle(), QStringLiteral("下载字库"));
    QCOMPARE(progress.text(), QStringLiteral("正在下载字库：第3块，共51块…"));
}

QTEST_MAIN(StatusOverlayTest)
#include "test_status_overlay.moc"
