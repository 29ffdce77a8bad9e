// Reading settings files that are too large, and cleaning up after a save
// that was killed before its rename.

#include "platform/process_memory.h"
#include "platform/text_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using platform::kMaxTextFileSize;

namespace {

// Replaces any earlier content, since WriteOnly truncates. A short write counts as failure, and
// the file is closed when f goes out of scope.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened yields a marker instead of an empty array, so a missing file cannot
// pass for an empty one in a comparison.
QByteArray readRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// VmHWM is the peak resident size on Linux, not the current one. Memory that was taken and freed
// again between two calls therefore still shows in their difference.
long maxResidentKb()
{
    return long(platform::ProcessMemoryKb("VmHWM"));
}

// Which file a path names: the same number while the file stays, another
// once a new one took its place.
qint64 fileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    // An access mask of 0 asks for the file's attributes only, and the full sharing flags let
    // others read, write or delete it meanwhile.
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    // The index comes in two 32-bit halves. The high one is widened before the shift, as shifting
    // a 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
    return ok ? (qint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow) : -1;
#else
    struct stat st;
    // stat follows a symbolic link, so the number is that of the target. -1 stands for a path that
    // could not be examined.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
#endif
}

// A symbolic link, as the system makes one: on Windows the unprivileged kind
// (developer mode), which may fail or, under Wine, make nothing.
bool makeSymbolicLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    // Windows stores the target text as given, and a link whose target has forward slashes may not
    // resolve.
    const QString nativeTarget = QDir::toNativeSeparators(target);
    const QString nativeLink = QDir::toNativeSeparators(link);
    constexpr DWORD kUnprivileged = 0x2;
    // The system call takes the link first and the target second, the reverse of this function's
    // own parameters.
    return ::CreateSymbolicLinkW(reinterpret_cast<const wchar_t *>(nativeLink.utf16()),
                                 reinterpret_cast<const wchar_t *>(nativeTarget.utf16()), kUnprivileged);
#else
    return QFile::link(target, link);
#endif
}

// Call it once before each read that should warn: one call swallows one matching message, and a
// message that never comes fails the test. The pattern spells the name as it is on disk, whatever
// case the reader was asked for.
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

// Each test works in a temporary folder of its own, so none depends on what another left behind.
// The helpers above write and read files without going through the code under test, which keeps
// the expected content independent of it.
class TextFilesTest : public QObject {
    Q_OBJECT
private slots:
    void hugeFileIsAbsentAndNotRead();
    void sizeLimit_data();
    void sizeLimit();
    void staleSaveFiles_data();
    void staleSaveFiles();
    void staleSaveFilesAmongOthers();
    void staleSaveFileNamedByQt();
    void staleSaveFilesInMissingFolder();
    void unchangedFileIsLeftAlone();
};

void TextFilesTest::hugeFileIsAbsentAndNotRead()
{
    QTemporaryDir dir;
    QFile huge(QDir(dir.path()).filePath("Fszk_Gdd.TXT"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(100 * 1024 * 1024));   // sparse: costs no disk
    huge.close();

    // Taken after the file is made and before the first read, so that only the three reads count
    // towards the growth.
    const long before = maxResidentKb();
    expectIgnoredAsDamaged();
    QVERIFY(!platform::readFileBytes(dir.path(), "Fszk_Gdd.TXT").has_value());
    expectIgnoredAsDamaged();
    // This read and the next spell the name in another case than the file on disk. The warning is
    // still expected, which shows that the file was found and refused, not merely missed.
    QVERIFY(!platform::readTextLines(dir.path(), "fszk_gdd.txt").has_value());
    expectIgnoredAsDamaged();
    QVERIFY(!platform::readFirstLine(dir.path(), "FSZK_GDD.TXT").has_value());
    // Reading it would have raised the peak by its 100 MB at least.
    const long grownKb = maxResidentKb() - before;
    // The bound is 16384 KB, while reading the file whole would add about 102400 KB. The gap
    // leaves room for ordinary allocations.
    QVERIFY2(grownKb < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grownKb)));

    // Damaged, not ours to delete.
    QCOMPARE(QFileInfo(huge.fileName()).size(), qint64(100 * 1024 * 1024));
}

void TextFilesTest::sizeLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("lastLine");

    // The rows below are built from the constant itself, so they would move along with it; this
    // line pins its value.
    QCOMPARE(kMaxTextFileSize, qint64(1024 * 1024));
    const QByteArray atLimit = linesOfAb(kMaxTextFileSize);
    // Only the final LF goes: 1048575 bytes ending in "ab" CR. The last line must still read "ab",
    // without the stray CR, and the number of lines stays the same.
    QTest::newRow("one byte below") << QByteArray(atLimit).chopped(1) << true << "ab";
    // The limit itself is still allowed. The CR LF at the very end must not add an empty last
    // line.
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

    // Each of the three readers gives its own warning, so the expectation is set anew before each
    // one.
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
    // The optionals are empty for the refused rows, and everything below dereferences them.
    if (!readable)
        return;
    QVERIFY(*bytes == content);
    // Four bytes a line make 1048576 / 4 = 262144 lines, for the content one byte short as well.
    QCOMPARE(lines->size(), qsizetype(kMaxTextFileSize / 4));
    // As many matches as lines means that each line is "ab", not just the first and the last.
    QCOMPARE(lines->count(QStringLiteral("ab")), lines->size());
    QCOMPARE(lines->last(), lastLine);
    QCOMPARE(*first, QStringLiteral("ab"));
}

void TextFilesTest::staleSaveFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");   // file, folder, link (a shortcut on Windows) or symlink
    QTest::addColumn<bool>("removed");

    QTest::newRow("upper case") << "COM.TXT.qylHsY" << "file" << true;
    QTest::newRow("lower case") << "a.txt.pIIlHD" << "file" << true;
    QTest::newRow("mixed case") << "Fszk_Gdd.TxT.WtLbQi" << "file" << true;
    QTest::newRow("digits") << "PORTS.TXT.0a9Z1b" << "file" << true;
    QTest::newRow("chinese name") << QStringLiteral("字幕.TXT.AbCdEf") << "file" << true;
    // Nothing needs to stand before the .txt for a name to count as a leftover.
    QTest::newRow("name is only .txt") << ".txt.abcdef" << "file" << true;

    // From here on come near misses, which must stay: a tail that is not exactly six ASCII letters
    // or digits, a name without .txt before the tail, or something that is not a plain file.
    QTest::newRow("the file itself") << "COM.TXT" << "file" << false;
    QTest::newRow("backup") << "notes.txt.bak" << "file" << false;
    QTest::newRow("three characters") << "x.TXT.abc" << "file" << false;
    QTest::newRow("five characters") << "x.TXT.abcde" << "file" << false;
    QTest::newRow("seven characters") << "x.TXT.abcdefg" << "file" << false;
    QTest::newRow("punctuation") << "x.TXT.abc-de" << "file" << false;
    QTest::newRow("underscore") << "x.TXT.abc_de" << "file" << false;
    QTest::newRow("not a text file") << "COM.DAT.qylHsY" << "file" << false;
    QTest::newRow("no dot before txt") << "COMTXT.qylHsY" << "file" << false;
    QTest::newRow("more after") << "COM.TXT.qylHsY.bak" << "file" << false;
    // The name alone would match, as in the first row; being a folder is what saves it.
    QTest::newRow("folder") << "COM.TXT.qylHsY" << "folder" << false;
#ifdef Q_OS_WIN
    // Windows' own link is a shortcut, a file in its own right: it goes like
    // any other, and what it points at stays.
    QTest::newRow("shortcut") << "COM.TXT.qylHsY" << "link" << true;
#endif
    QTest::newRow("symbolic link") << "COM.TXT.qylHsY" << "symlink" << false;
}

void TextFilesTest::staleSaveFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString path = dir.filePath(name);
    if (kind == "folder") {
        QVERIFY(dir.mkdir(name));
    } else if (kind == "link") {
        QVERIFY(writeRaw(dir.filePath("target.dat"), "target"));
        QVERIFY(QFile::link(dir.filePath("target.dat"), path));
    } else if (kind == "symlink") {
        QVERIFY(writeRaw(dir.filePath("target.dat"), "target"));
        QVERIFY(makeSymbolicLink(dir.filePath("target.dat"), path));
        // Looks at what is really on disk, because the call above can report success without
        // having made a link.
        if (!QFileInfo(path).isSymLink())
            QSKIP("this system made no symbolic link (Wine does not; Windows only with the right to)");
    } else {
        QVERIFY(writeRaw(path, "half"));
    }
    // The real file beside it is never touched.
    if (name != "COM.TXT")
        QVERIFY(writeRaw(dir.filePath("COM.TXT"), "1\r\n2"));

    // At most one entry in the folder can qualify, so the count is 1 or 0.
    QCOMPARE(platform::removeStaleSaveFiles(dir.path()), removed ? 1 : 0);
    // exists() follows a link and is false once its target is gone. The second test still finds
    // such a dangling link.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    // In the row where COM.TXT is itself the file under test it was written as "half" and not
    // overwritten afterwards.
    QCOMPARE(readRaw(dir.filePath("COM.TXT")), name == "COM.TXT" ? QByteArray("half") : QByteArray("1\r\n2"));
    if (kind == "link" || kind == "symlink")
        QCOMPARE(readRaw(dir.filePath("target.dat")), QByteArray("target"));
}

void TextFilesTest::staleSaveFilesAmongOthers()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QStringList stale = {"COM.TXT.qylHsY", "Fszk_Gdd.TXT.WtLbQi", "a.txt.pIIlHD"};
    const QStringList kept = {"COM.TXT", "Fszk_Gdd.TXT", "a.txt", "notes.txt.bak", "x.TXT.abc"};
    // Each file holds its own name, so a file that was swapped or rewritten shows in the
    // comparison below.
    for (const QString &name : stale + kept)
        QVERIFY(writeRaw(dir.filePath(name), name.toUtf8()));
    QVERIFY(dir.mkdir("help.txt.AbCdEf"));

    QCOMPARE(platform::removeStaleSaveFiles(dir.path()), 3);
    QStringList left = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    QStringList expected = kept + QStringList{"help.txt.AbCdEf"};
    // Both lists are in case-sensitive order, capitals first: Fszk_Gdd.TXT comes before a.txt.
    expected.sort();
    QCOMPARE(left, expected);
    for (const QString &name : kept)
        QCOMPARE(readRaw(dir.filePath(name)), name.toUtf8());

    QCOMPARE(platform::removeStaleSaveFiles(dir.path()), 0);   // nothing more to do
}

void TextFilesTest::staleSaveFileNamedByQt()
{
    // Where the file system has no unnamed temporaries QSaveFile falls back on
    // the same naming as QTemporaryFile: the name, a dot, six random characters.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QString leftOver;
    {
        // open() replaces the six X with random characters, so the real name can be asked for only
        // afterwards. With automatic removal off, the end of the block closes the file but leaves
        // it on disk.
        QTemporaryFile temp(dir.filePath("COM.TXT.XXXXXX"));
        temp.setAutoRemove(false);
        QVERIFY(temp.open());
        temp.write("half a save");
        leftOver = temp.fileName();
    }
    QVERIFY(QFileInfo(leftOver).isFile());
    QVERIFY(writeRaw(dir.filePath("COM.TXT"), "1"));

    QCOMPARE(platform::removeStaleSaveFiles(dir.path()), 1);
    QVERIFY2(!QFileInfo::exists(leftOver), qPrintable(leftOver));
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList{"COM.TXT"});
}

void TextFilesTest::staleSaveFilesInMissingFolder()
{
    QTemporaryDir tmp;
    // The folder is named but never made. Cleaning it counts as nothing to do, and must not create
    // it either.
    QCOMPARE(platform::removeStaleSaveFiles(QDir(tmp.path()).filePath("savefiles")), 0);
    QVERIFY(!QFileInfo::exists(QDir(tmp.path()).filePath("savefiles")));
}

void TextFilesTest::unchangedFileIsLeftAlone()
{
    QTemporaryDir dir;
    QVERIFY(platform::writeFileAtomic(dir.path(), "COM.TXT", "1"));
    const QString path = QDir(dir.path()).filePath("COM.TXT");
    const QFileInfo before(path);
    // Examines the path anew at each call, so it tells whether the name still leads to the first
    // file.
    const auto inode = [&] { return fileIdentity(path); };
    const qint64 first = inode();
    // The same bytes: the very same file stays (a save would replace it).
    QVERIFY(platform::writeFileAtomic(dir.path(), "com.txt", "1"));
    // The write above reported success although it replaced nothing, and the lower-case name led
    // to the existing COM.TXT.
    QCOMPARE(inode(), first);
    QCOMPARE(QFileInfo(path).lastModified(), before.lastModified());
    // Other bytes of the same length, and a longer text: written.
    QVERIFY(platform::writeFileAtomic(dir.path(), "COM.TXT", "2"));
    // The length is still 1, so a check by size alone would have kept the old "1". The "?" makes
    // an absent file fail the comparison instead of dereferencing an empty optional.
    QCOMPARE(platform::readFileBytes(dir.path(), "COM.TXT").value_or("?"), QByteArray("2"));
    QVERIFY(platform::writeFileAtomic(dir.path(), "COM.TXT", "12"));
    QCOMPARE(platform::readFileBytes(dir.path(), "COM.TXT").value_or("?"), QByteArray("12"));
    // The write under the lower-case name made no second file beside the first.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"COM.TXT"});
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "test_text_files.moc"
