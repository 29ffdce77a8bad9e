/*
 * Checks the per-mode caption memory and the two rules that pick the editor's text when a mode is
 * entered. Both rules try the remembered text first and the stored text second. They part when
 * both are empty: the scrolling rule keeps what the editor shows, while the static rule supplies a
 * default for the font size. The returned ModeText also says whether the memory has to take the
 * shown text.
 */
#include "captions/caption_memory.h"

#include <QtTest>

using namespace captions;

class CaptionEditorTest : public QObject {
    Q_OBJECT
private slots:
    void memoryKeepsTextAndFlagPerMode();
    void settingsKeys();
    void scrollModeText_data();
    void scrollModeText();
    void staticModeText_data();
    void staticModeText();
};

void CaptionEditorTest::memoryKeepsTextAndFlagPerMode()
{
    CaptionMemory m;
    m.setText(ScrollSmall, QStringLiteral("typed"));
    QCOMPARE(m.text(ScrollSmall), QStringLiteral("typed"));
    // setText alone leaves the flag unset; recordSend below stores the text and sets the flag.
    QVERIFY(!m.sent(ScrollSmall));

    m.recordSend(StaticLarge, QStringLiteral("sent"));
    m.setText(StaticLarge, QStringLiteral("edited after"));
    QCOMPARE(m.text(StaticLarge), QStringLiteral("edited after"));
    QVERIFY(m.sent(StaticLarge));   // editing never clears the flag
    QVERIFY(!m.sent(ScrollLarge));
    QCOMPARE(m.text(ScrollLarge), QString());

    // Mode 7 is outside 0 to 3: the write is dropped and the read gives an empty string.
    m.setText(7, QStringLiteral("no such mode"));
    QCOMPARE(m.text(7), QString());
}

void CaptionEditorTest::settingsKeys()
{
    // Each key belongs to a mode number, so swapping two of them would hand one mode the other's
    // stored text.
    QCOMPARE((QStringList{CaptionMemory::settingsKey(0), CaptionMemory::settingsKey(1),
                          CaptionMemory::settingsKey(2), CaptionMemory::settingsKey(3)}),
             (QStringList{"Fszk_Gdd", "Fszk_Gdx", "Fszk_jzd", "Fszk_jzx"}));
}

void CaptionEditorTest::scrollModeText_data()
{
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("memoryTakes");
    // The memory already holds the shown text, so it has nothing to take.
    QTest::newRow("memory first") << "remembered" << "stored" << "remembered" << false;
    QTest::newRow("stored text when memory is empty") << "" << "stored" << "stored" << true;
    // The kept text belongs to another mode, so this mode's memory must stay empty.
    QTest::newRow("editor keeps its text") << "" << "" << "previous mode's text" << false;
}

void CaptionEditorTest::scrollModeText()
{
    QFETCH(QString, memory);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, memoryTakes);
    CaptionMemory m;
    m.setText(ScrollSmall, memory);
    const ModeText t = ScrollModeText(m, ScrollSmall, stored, QStringLiteral("previous mode's text"));
    QCOMPARE(t.editorText, shown);
    QCOMPARE(t.memoryTakesIt, memoryTakes);
}

void CaptionEditorTest::staticModeText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("memory first") << 2 << "remembered" << "stored" << "remembered";
    QTest::newRow("stored text") << 3 << "" << "stored" << "stored";
    QTest::newRow("large default") << 2 << "" << "" << "静止内置大号字库";
    QTest::newRow("small default") << 3 << "" << "" << "静止内置小号字库";
}

void CaptionEditorTest::staticModeText()
{
    QFETCH(int, mode);
    QFETCH(QString, memory);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    CaptionMemory m;
    m.setText(mode, memory);
    const ModeText t = StaticModeText(m, mode, stored);
    QCOMPARE(t.editorText, shown);
    // True in all four rows, even when the text came from the memory, unlike the scrolling rule.
    QVERIFY(t.memoryTakesIt);
}

QTEST_GUILESS_MAIN(CaptionEditorTest)
#include "test_caption_editor.moc"
