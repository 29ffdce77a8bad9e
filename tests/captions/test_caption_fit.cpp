/*
 * Checks the size limits for captions. A scrolling caption is measured by its encoded bytes, and
 * 2000 double-byte characters still fit. A static caption is laid out first: LayoutStaticText
 * breaks long lines, drops surplus line breaks, then works out scan lines and dot bytes. Too many
 * scan lines bring a warning, too many dot bytes a refusal.
 */
#include "captions/caption_fit.h"
#include "link/device_text_encoding.h"

#include <QtTest>

using namespace captions;

namespace {
QString lines(int count, const QString &line)
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << line;
    // The breaks stand between lines only, so the layout finds no trailing one to drop.
    return l.join(QStringLiteral("\r\n"));
}
const QString k16 = QString(16, QChar(0x5B57));   // 16 x "字"
} // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT
private slots:
    void scrollTextFits_data();
    void scrollTextFits();
    void layout_data();
    void layout();
};

void CaptionFitTest::scrollTextFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("2000 double-byte characters") << QString(2000, QChar(0x4E2D)) << true;
    QTest::newRow("2001 double-byte characters") << QString(2001, QChar(0x4E2D)) << false;
    // A letter takes two bytes once it is full-width, so 2000 letters make 4000 bytes, like 2000
    // Chinese characters.
    QTest::newRow("2000 letters, each sent full-width") << QString(2000, QLatin1Char('a')) << true;
    QTest::newRow("2001 letters") << QString(2001, QLatin1Char('a')) << false;
    // CR and LF are one byte each: 1999 characters + one line break is 3999 bytes, 1999 units.
    QTest::newRow("line break counts as two bytes")
        << QString(1000, QChar(0x4E2D)) + QStringLiteral("\r\n") + QString(1000, QChar(0x4E2D)) << false;
    // 4000 bytes remain without the final break. Counting it would give 4002, the size refused in
    // the row above.
    QTest::newRow("trailing line break is not sent")
        << QString(2000, QChar(0x4E2D)) + QStringLiteral("\r\n") << true;
}

void CaptionFitTest::scrollTextFits()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(ScrollTextFits(devlink::EncodeDeviceText(text)), fits);
}

void CaptionFitTest::layout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QString>("laidOut");   // empty: refused
    QTest::addColumn<int>("scanLines");
    QTest::addColumn<int>("dotBytes");
    QTest::addColumn<bool>("warning");

    const QString z = QStringLiteral("字");
    // Dot bytes are the widest line times the bytes per character row times the scan lines. A
    // large character has 48 rows of 6 bytes, so two lines give 96 scan lines and 16 x 6 x 96 = 16
    // * 576.
    QTest::newRow("17 large characters break 16 + 1")
        << QString(17, z.at(0)) << 0 << 0 << k16 + QStringLiteral("\r\n") + z << 96 << 16 * 576 << false;
    // A small character has 32 rows of 4 bytes, 128 in all, and 24 of them fit across.
    QTest::newRow("24 small characters stay on one line")
        << QString(24, z.at(0)) << 1 << 0 << QString(24, z.at(0)) << 32 << 24 * 128 << false;
    QTest::newRow("25 small characters break 24 + 1")
        << QString(25, z.at(0)) << 1 << 0 << QString(24, z.at(0)) + QStringLiteral("\r\n") + z << 64
        << 24 * 256 << false;
    QTest::newRow("a break resets the column")
        << QString(10, z.at(0)) + QStringLiteral("\r\n") + QString(10, z.at(0)) << 0 << 0
        << QString(10, z.at(0)) + QStringLiteral("\r\n") + QString(10, z.at(0)) << 96 << 10 * 576 << false;
    // The spacing of 5 adds nothing, because one line is left: 48 scan lines and 2 x 6 x 48 bytes.
    QTest::newRow("final line break dropped") << QStringLiteral("AB\r\n") << 0 << 5 << QStringLiteral("AB")
                                              << 48 << 2 * 288 << false;
    QTest::newRow("blank line collapses") << QStringLiteral("A\r\n\r\nB") << 0 << 0 << QStringLiteral("A\r\nB")
                                          << 96 << 576 << false;
    QTest::newRow("four line breaks collapse to one")
        << QStringLiteral("A\r\n\r\n\r\n\r\nB") << 0 << 0 << QStringLiteral("A\r\nB") << 96 << 576 << false;
    // 48 + 5 + 48 = 101 scan lines. The gap costs dot bytes too: 5 rows of 6 bytes are the extra
    // 30.
    QTest::newRow("line spacing counts between lines only")
        << QStringLiteral("A\r\nB") << 0 << 5 << QStringLiteral("A\r\nB") << 101 << 576 + 30 << false;
    QTest::newRow("10 large lines at spacing 0: 480 scan lines")
        << lines(10, z) << 0 << 0 << lines(10, z) << 480 << 2880 << false;
    // 480 scan lines pass silently, 11 x 48 = 528 do not. The text is kept, as a warning does not
    // stop the send.
    QTest::newRow("11 large lines: warned, still sent")
        << lines(11, z) << 0 << 0 << lines(11, z) << 528 << 3168 << true;
    QTest::newRow("one full large line") << k16 << 0 << 0 << k16 << 48 << 4608 << false;
    QTest::newRow("5 full large lines fit the buffer")
        << lines(5, k16) << 0 << 0 << lines(5, k16) << 240 << 23040 << false;
    // A refusal empties the text but still reports the measured size: 16 x 6 x 288 = 27648.
    QTest::newRow("6 full large lines are refused")
        << lines(6, k16) << 0 << 0 << QString() << 288 << 27648 << false;
    QTest::newRow("4 full lines at the widest spacing fit") << lines(4, k16) << 0 << 16 << lines(4, k16)
                                                      << 240 << 16 * (288 * 4 + 6 * 16 * 3) << false;
    // 5 x 48 + 4 x 5 = 260 scan lines of 96 bytes are 24960. One more step of spacing adds 4 scan
    // lines, or 384 bytes, and the next row is refused.
    QTest::newRow("5 full lines at spacing 5 fill the buffer exactly")
        << lines(5, k16) << 0 << 5 << lines(5, k16) << 260 << 24960 << false;
    QTest::newRow("5 full lines at spacing 6 are refused")
        << lines(5, k16) << 0 << 6 << QString() << 264 << 25344 << false;
}

void CaptionFitTest::layout()
{
    QFETCH(QString, text);
    QFETCH(int, font);
    QFETCH(int, spacing);
    QFETCH(QString, laidOut);
    QFETCH(int, scanLines);
    QFETCH(int, dotBytes);
    QFETCH(bool, warning);

    const StaticLayout l = LayoutStaticText(text, quint8(font), spacing);
    QCOMPARE(l.text, laidOut);
    QCOMPARE(l.scanLines, scanLines);
    QCOMPARE(l.dotBytes, dotBytes);
    QCOMPARE(l.warning, warning ? kScanLinesWarningText : QString());
    // An empty laidOut doubles as the mark for a refusal, so a row cannot expect an accepted empty
    // text.
    QCOMPARE(l.refusal, laidOut.isEmpty() ? kBufferFullText : QString());
}

QTEST_GUILESS_MAIN(CaptionFitTest)
#include "test_caption_fit.moc"
