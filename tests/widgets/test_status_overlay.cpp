#include "widgets/status_overlay.h"
#include "support/fakes.h"

#include <QtTest>

using namespace testing;

class StatusOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void flashShowsBeepsWaitsAndHides();
    void showThenFlashEndsHidden();
    void looksLikeThePromptBox();
};

void StatusOverlayTest::flashShowsBeepsWaitsAndHides()
{
    QWidget window;
    FakeClock clock;
    widgets::StatusOverlay overlay(clock, &window);
    int beeps = 0;
    bool visibleDuringWait = false;
    overlay.setBeep([&] { ++beeps; });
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
    QCOMPARE(overlay.geometry(), QRect(272, 272, 145, 49));   // 4080, 4080, 2175 x 735 twips
    QVERIFY(overlay.font().bold());
    QCOMPARE(overlay.font().pointSize(), 12);
    QVERIFY(!overlay.isVisibleTo(&window));
}

QTEST_MAIN(StatusOverlayTest)
#include "test_status_overlay.moc"
