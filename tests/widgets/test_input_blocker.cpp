#include "widgets/input_blocker.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class InputBlockerTest : public QObject {
    Q_OBJECT
private slots:
    void blocksTheWindowOnlyWhileBusy();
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
        widgets::BusyGuard busy(blocker);
        widgets::BusyGuard nested(blocker);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(blocker.busy());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(edit, &commit);   // text from an input method
        QCOMPARE(edit->text(), QString());
    }
    QCOMPARE(clicks, 0);
    QCOMPARE(oks, 1);
    QVERIFY(!blocker.busy());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(edit->text(), QStringLiteral("中"));
}

QTEST_MAIN(InputBlockerTest)
#include "test_input_blocker.moc"
