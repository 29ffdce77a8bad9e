// GBK text as the settings files and the devices' codes hold it: valid
// bytes, bytes that are no GBK, and a double-byte character cut off at the
// end of the bytes.

#include "platform/gbk_codec.h"

#include <QtTest>

class GbkCodecTest : public QObject {
    Q_OBJECT
private slots:
    void fromGbk_data();
    void fromGbk();
    void toGbk_data();
    void toGbk();
};

void GbkCodecTest::fromGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    QTest::newRow("characters") << QByteArray("\xD7\xD6\xC4\xBB") << QStringLiteral("字幕") << true;
    QTest::newRow("ascii and euro") << QByteArray("A1\x80") << QStringLiteral("A1€") << true;
    QTest::newRow("empty") << QByteArray() << QString() << true;
    QTest::newRow("ends in a blank") << QByteArray("\xD7\xD6 ") << QStringLiteral("字 ") << true;
    QTest::newRow("last character cut off")
        << QByteArray("\xD7\xD6\xC4") << QStringLiteral("字\uFFFD") << false;
    QTest::newRow("only half a character") << QByteArray("\xA1") << QStringLiteral("\uFFFD") << false;
    QTest::newRow("lead byte before a line end")
        << QByteArray("\xC4\n") << QStringLiteral("\uFFFD\n") << false;
}

void GbkCodecTest::fromGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    bool valid = !ok;
    QCOMPARE(platform::fromGbk(bytes, &valid), text);
    QCOMPARE(valid, ok);
    QCOMPARE(platform::fromGbk(bytes), text);
}

void GbkCodecTest::toGbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("characters") << QStringLiteral("字幕 A") << QByteArray("\xD7\xD6\xC4\xBB A");
    QTest::newRow("not in GBK") << QStringLiteral("A\U0001F600B") << QByteArray("A?B");
    // Code page 936's single byte, with or without ICU behind the codec.
    QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("euro signs among characters")
        << QStringLiteral("字€€A€") << QByteArray("\xD7\xD6\x80\x80" "A\x80");
}

void GbkCodecTest::toGbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(platform::toGbk(text), bytes);
}

QTEST_APPLESS_MAIN(GbkCodecTest)
#include "test_gbk_codec.moc"
