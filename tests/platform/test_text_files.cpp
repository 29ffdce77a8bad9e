// Reading settings files that are too large.

#include "platform/text_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using platform::kMaxTextFileSize;

namespace {

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

long maxResidentKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void expectIgnoredAsDamaged()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "Fszk_Gdd\\.TXT: \\d+ bytes, more than any file of ours; ignored as damaged$")));
}

// "ab" CR LF repeated: exactly `size` bytes when size is a multiple of 4.
QByteArray linesOfAb(qint64 size)
{
    return QByteArray("ab\r\n").repeated(int(size / 4));
}

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT
private slots:
    void hugeFileIsAbsentAndNotRead();
    void sizeLimit_data();
    void sizeLimit();
};

void TextFilesTest::hugeFileIsAbsentAndNotRead()
{
    QTemporaryDir dir;
    QFile huge(QDir(dir.path()).filePath("Fszk_Gdd.TXT"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(100 * 1024 * 1024));   // sparse: costs no disk
    huge.close();

    const long before = maxResidentKb();
    expectIgnoredAsDamaged();
    QVERIFY(!platform::readFileBytes(dir.path(), "Fszk_Gdd.TXT").has_value());
    expectIgnoredAsDamaged();
    QVERIFY(!platform::readTextLines(dir.path(), "fszk_gdd.txt").has_value());
    expectIgnoredAsDamaged();
    QVERIFY(!platform::readFirstLine(dir.path(), "FSZK_GDD.TXT").has_value());
    // Reading it would have raised the peak by its 100 MB at least.
    const long grownKb = maxResidentKb() - before;
    QVERIFY2(grownKb < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grownKb)));

    // Damaged, not ours to delete.
    QCOMPARE(QFileInfo(huge.fileName()).size(), qint64(100 * 1024 * 1024));
}

void TextFilesTest::sizeLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("lastLine");

    QCOMPARE(kMaxTextFileSize, qint64(1024 * 1024));
    const QByteArray atLimit = linesOfAb(kMaxTextFileSize);
    QTest::newRow("one byte below") << QByteArray(atLimit).chopped(1) << true << "ab";
    QTest::newRow("at the limit") << atLimit << true << "ab";
    QTest::newRow("one byte above") << atLimit + "c" << false << "";
    QTest::newRow("far above") << atLimit.repeated(3) << false << "";
}

void TextFilesTest::sizeLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(QString, lastLine);

    QTemporaryDir dir;
    QVERIFY(writeRaw(QDir(dir.path()).filePath("Fszk_Gdd.TXT"), content));

    if (!readable)
        expectIgnoredAsDamaged();
    const auto bytes = platform::readFileBytes(dir.path(), "Fszk_Gdd.TXT");
    if (!readable)
        expectIgnoredAsDamaged();
    const auto lines = platform::readTextLines(dir.path(), "Fszk_Gdd.TXT");
    if (!readable)
        expectIgnoredAsDamaged();
    const auto first = platform::readFirstLine(dir.path(), "Fszk_Gdd.TXT");

    QCOMPARE(bytes.has_value(), readable);
    QCOMPARE(lines.has_value(), readable);
    QCOMPARE(first.has_value(), readable);
    if (!readable)
        return;
    QVERIFY(*bytes == content);
    QCOMPARE(lines->size(), qsizetype(kMaxTextFileSize / 4));
    QCOMPARE(lines->count(QStringLiteral("ab")), lines->size());
    QCOMPARE(lines->last(), lastLine);
    QCOMPARE(*first, QStringLiteral("ab"));
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "test_text_files.moc"
