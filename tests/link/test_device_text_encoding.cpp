/*
 * Compares two encoders that turn typed text into the device's byte codes. Each row holds one text
 * and the hex expected from EncodeDeviceText (scrollForm) and EncodeStaticText (staticForm), so
 * their differences stand side by side. Both write a character as two bytes. They part at a CR LF,
 * which becomes one blank A1A1 in the scroll form and the single byte FF in the static form, and
 * at what they trim from the end.
 */
#include "link/device_text_encoding.h"
#include "link/hex_text.h"

#include <QTest>

using devlink::EncodeDeviceText;
using devlink::EncodeStaticText;

class DeviceTextEncodingTest : public QObject
{
    Q_OBJECT

private slots:
    void encodesBothForms_data();
    void encodesBothForms();
};

void DeviceTextEncodingTest::encodesBothForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrollForm");
    QTest::addColumn<QString>("staticForm");

    // Worked examples.
    QTest::newRow("latin, blank and hanzi")
        << QStringLiteral("Hi 中文") << "A3C8A3E9A1A1D6D0CEC4" << "A3C8A3E9A1A1D6D0CEC4";
    QTest::newRow("inner line break")
        << QStringLiteral("AB\r\nC") << "A3C1A3C2A1A1A3C3" << "A3C1A3C2FFA3C3";
    // In the static form the break ends the text, so the two blanks before it are not trailing and
    // stay; the scroll form drops all three.
    QTest::newRow("blanks before a trailing line break")
        << QStringLiteral("AB  \r\n") << "A3C1A3C2" << "A3C1A3C2A1A1A1A1FF";
    QTest::newRow("wan") << QStringLiteral("湾") << "CDE5" << "CDE5";
    QTest::newRow("tilde") << QStringLiteral("~") << "A3FE" << "A3FE";
    QTest::newRow("exclamation") << QStringLiteral("!") << "A3A1" << "A3A1";

    // Trimming.
    QTest::newRow("empty") << QString() << "" << "";
    QTest::newRow("trailing line break")
        << QStringLiteral("AB\r\n") << "A3C1A3C2" << "A3C1A3C2FF";
    QTest::newRow("trailing blank after hanzi") << QStringLiteral("中 ") << "D6D0" << "D6D0";
    QTest::newRow("leading blank kept") << QStringLiteral(" A") << "A1A1A3C1" << "A1A1A3C1";
    // The scroll form does not trim such a text to nothing: two blanks, the break as a blank and
    // the last blank give four A1A1.
    QTest::newRow("only blanks and line ends")
        << QStringLiteral("  \r\n ") << "A1A1A1A1A1A1A1A1" << "A1A1A1A1FF";
    QTest::newRow("only line breaks")
        << QStringLiteral("\r\n\r\n") << "A1A1A1A1" << "FFFF";
    QTest::newRow("lone CR is no line break")
        << QStringLiteral("A\rB") << "A3C1A1A3C2" << "A3C1A1A3C2";

    // Characters without a double-byte code of their own.
    QTest::newRow("outside GBK") << QStringLiteral("가") << "A3BF" << "A3BF";
    QTest::newRow("emoji is one character")
        << QStringLiteral("A😀B") << "A3C1A3BFA3C2" << "A3C1A3BFA3C2";
    QTest::newRow("lone surrogate")
        << (QString(QChar(0xD800)) + QLatin1Char('A')) << "A3BFA3C1" << "A3BFA3C1";
    QTest::newRow("question mark typed") << QStringLiteral("?") << "A3BF" << "A3BF";
    QTest::newRow("euro sign, single byte 0x80") << QStringLiteral("€") << "A3BF" << "A3BF";
    QTest::newRow("tab keeps the pairs in step")
        << QStringLiteral("A\tB") << "A3C1A1A1A3C2" << "A3C1A1A1A3C2";
    QTest::newRow("control code 16")
        << (QStringLiteral("A") + QChar(16)) << "A3C1A1A1" << "A3C1A1A1";
    // 0x11 + 0x80 = 0x91 behind A3, just as H is 0x48 and gives A3C8.
    QTest::newRow("control code 17 is shifted like a letter")
        << (QStringLiteral("A") + QChar(17)) << "A3C1A391" << "A3C1A391";
    QTest::newRow("full-width forms pass through")
        << QStringLiteral("Ａ！") << "A3C1A3A1" << "A3C1A3A1";

    // The line-break marker.
    QTest::newRow("typed marker")
        << QStringLiteral("中ㄅ文") << "D6D0A8C5CEC4" << "D6D0FFCEC4";
    // The codes are B0A8 and C5A1, so a marker search has to step by whole codes, not by bytes.
    QTest::newRow("A8 C5 across two codes is no marker")
        << QStringLiteral("皑拧") << "B0A8C5A1" << "B0A8C5A1";
}

void DeviceTextEncodingTest::encodesBothForms()
{
    QFETCH(QString, text);
    QFETCH(QString, scrollForm);
    QFETCH(QString, staticForm);

    QCOMPARE(devlink::toHexText(EncodeDeviceText(text)), scrollForm);
    QCOMPARE(devlink::toHexText(EncodeStaticText(text)), staticForm);
}

QTEST_GUILESS_MAIN(DeviceTextEncodingTest)
#include "test_device_text_encoding.moc"
