/*
 * Checks how an InputBlocker set on one top-level window treats mouse, key, input method and close
 * events meant for that window and its child widgets. Under a BusyGuard they are dropped; under a
 * HoldGuard alone they are kept and handed on in order when the guard's scope ends. The inner
 * blocks decide when the guards go, so where a check stands, inside or after the closing brace, is
 * part of what it tests.
 */
#include "widgets/input_blocker.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class InputBlockerTest : public QObject {
    Q_OBJECT
private slots:
    void blocksTheWindowOnlyWhileBusy();
    void holdsInputAndHandsItOnInOrder();
    void holdingInsideAnOperationStillRefuses();
};

void InputBlockerTest::blocksTheWindowOnlyWhileBusy()
{
    QWidget window;
    auto *button = new QPushButton("x", &window);
    auto *edit = new QLineEdit(&window);
    edit->move(0, 40);
    window.show();
    QWidget dialog;   // another top-level window, like a message box
    auto *ok = new QPushButton("ok", &dialog);
    dialog.show();
    int clicks = 0, oks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    widgets::InputBlocker blocker(&window);
    {
        // Two guards at once, as when one operation starts another. Both go at the closing brace,
        // and only then must busy() be false.
        widgets::BusyGuard busy(blocker);
        widgets::BusyGuard nested(blocker);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(blocker.busy());
        // Text from an input method comes as its own kind of event, not as key presses, so a
        // blocker that looked only at keys and clicks would let it through.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(edit, &commit);   // text from an input method
        QCOMPARE(edit->text(), QString());
    }
    QCOMPARE(clicks, 0);
    QCOMPARE(oks, 1);
    QVERIFY(!blocker.busy());
    // The same click and commit as above now take effect, which shows that the earlier zero and
    // empty text came from the guards and not from widgets unable to take the events.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(edit->text(), QStringLiteral("中"));
}

void InputBlockerTest::holdsInputAndHandsItOnInOrder()
{
    QWidget window;
    auto *button = new QPushButton("x", &window);
    auto *edit = new QLineEdit(&window);
    edit->move(0, 40);
    window.show();
    QStringList seen;
    // Notes the edit's text at the moment of the click, so the order of delivery can be read from
    // the entry: "click:ab" means that a and b had arrived and c had not.
    QObject::connect(button, &QPushButton::clicked, [&] { seen << "click:" + edit->text(); });
    widgets::InputBlocker blocker(&window);
    {
        widgets::HoldGuard hold(blocker);
        QVERIFY(blocker.busy());
        QVERIFY(blocker.holding());
        QTest::keyClicks(edit, "ab");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, "c");
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(edit, &commit);
        // Nothing has reached the widgets yet.
        QCOMPARE(edit->text(), QString());
        QVERIFY(seen.isEmpty());
    }
    // Handed on in their order: the click saw the two keys before it, not the later ones.
    QVERIFY(!blocker.busy());
    QVERIFY(!blocker.holding());
    QCOMPARE(seen, QStringList{"click:ab"});
    QCOMPARE(edit->text(), QStringLiteral("abc中"));
    // Nothing is kept for a second time.
    {
        widgets::HoldGuard hold(blocker);
    }
    QCOMPARE(edit->text(), QStringLiteral("abc中"));
    QCOMPARE(seen.size(), 1);

    // A close asked for while held is asked for again afterwards.
    {
        widgets::HoldGuard hold(blocker);
        // Delivering a close event does not by itself hide a widget; QWidget::close() does that.
        // The window being gone after the scope therefore shows that a real close followed.
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        QVERIFY(window.isVisible());
    }
    QVERIFY(!window.isVisible());
}

void InputBlockerTest::holdingInsideAnOperationStillRefuses()
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    widgets::InputBlocker blocker(&window);
    {
        widgets::BusyGuard busy(blocker);
        // The order of the guards matters: a hold begun inside a busy scope does not take over, so
        // the keys below are lost rather than handed on later.
        widgets::HoldGuard hold(blocker);
        QVERIFY(!blocker.holding());
        QTest::keyClicks(edit, "ab");
    }
    QCOMPARE(edit->text(), QString());
}

QTEST_MAIN(InputBlockerTest)
#include "test_input_blocker.moc"
