/*
 * Checks that settings survive the trip between strings in memory and GBK text files in one
 * folder. Each test starts with a fresh temporary directory and a store rooted in its savefiles
 * subfolder, so no files carry over. The tests play the two sides against each other: a value goes
 * in through the store and the raw bytes on disk are compared, or raw bytes are planted and the
 * store reads them back. The later tests bring in the real clock and a second thread for saves
 * that run aside.
 */
#include "platform/gbk_codec.h"
#include "settings/parameter_files.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using namespace settings;

namespace {
// Returns a marker text when the file cannot be opened, so an absent file stays distinct from an
// empty one, which gives an empty array.
QByteArray fileBytes(const SettingsStore &s, const QString &name)
{
    QFile f(QDir(s.folder()).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}
void putBytes(const SettingsStore &s, const QString &name, const QByteArray &bytes)
{
    // A test may plant a file before the store has written anything, so the folder may not exist
    // yet.
    QDir().mkpath(s.folder());
    QFile f(QDir(s.folder()).filePath(name));
    // A failed QVERIFY in a helper leaves only the helper; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each data row. The savefiles
    // folder is not made here, so a first write has to create it.
    void init() { dir_.reset(new QTemporaryDir); store_.reset(new SettingsStore(dir_->filePath("savefiles"))); }

    void writeAndReadOneValue();
    void twoLinesRoundTrip();
    void emptyValueKeepsOldFile();
    void gbkOnDisk();
    void namesMatchWithoutCase();
    void readsLineEndsOfAnyKind_data();
    void readsLineEndsOfAnyKind();
    void invalidGbkAndBinaryGarbageDoNotCrash();
    void writeReplacesWholeFileAtomically();
    void modelChoice_data();
    void modelChoice();
    void pictureParamsFormat();
    void realClockRunsWorkAside();
    void saveAsideLosesNoLaterSave();
    void saveAsideFailureIsReported();

private:
    // Declared before the store, so it is destroyed after it and the folder outlives its user.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SettingsStore> store_;
};

void SettingsStoreTest::writeAndReadOneValue()
{
    QVERIFY(store_->WriteSetting("BTL", "3"));
    QCOMPARE(fileBytes(*store_, "BTL.TXT"), QByteArray("3"));
    QCOMPARE(store_->ReadSetting("BTL"), QStringLiteral("3"));
    // QString() compares equal to an empty string, so this does not tell a null result from an
    // empty one.
    QCOMPARE(store_->ReadSetting("missing"), QString());
}

void SettingsStoreTest::twoLinesRoundTrip()
{
    QVERIFY(store_->WriteSetting("Fszk_Gdd", "第一行\r\n第二行"));
    QCOMPARE(store_->ReadSetting("Fszk_Gdd"), QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(fileBytes(*store_, "Fszk_Gdd.TXT"),
             platform::toGbk(QStringLiteral("第一行\r\n第二行")));
}

void SettingsStoreTest::emptyValueKeepsOldFile()
{
    QVERIFY(store_->WriteSetting("Fszk_jzd", "旧"));
    // An empty value counts as success but leaves the file alone, so a setting cannot be cleared
    // this way.
    QVERIFY(store_->WriteSetting("Fszk_jzd", ""));
    QCOMPARE(store_->ReadSetting("Fszk_jzd"), QStringLiteral("旧"));
    QVERIFY(store_->WriteSetting("Fszk_jzx", ""));
    QVERIFY(!QFileInfo::exists(QDir(store_->folder()).filePath("Fszk_jzx.TXT")));
}

void SettingsStoreTest::gbkOnDisk()
{
    QVERIFY(store_->writeFile("JZNR.txt", "中文"));
    // GBK takes two bytes for each character: D6 D0, then CE C4.
    QCOMPARE(fileBytes(*store_, "JZNR.txt"), QByteArray("\xD6\xD0\xCE\xC4"));
}

void SettingsStoreTest::namesMatchWithoutCase()
{
    QVERIFY(store_->WriteSetting("Gb_Dl_Dz", "2"));
    // The file was made as Gb_Dl_Dz.TXT and is asked for as .txt, which a case-sensitive file
    // system would treat as another name.
    QCOMPARE(store_->readFirstLine("Gb_Dl_Dz.txt").value_or("none"), QStringLiteral("2"));
    // A file copied from Windows in another case is found, and keeps its name when rewritten.
    putBytes(*store_, "gdcs.TXT", "18022B02040A190B010007");
    QCOMPARE(store_->readFirstLine("GDCS.txt").value_or("none"), QStringLiteral("18022B02040A190B010007"));
    QVERIFY(store_->writeFile("GDCS.txt", "X"));
    // Exactly one entry: the rewrite went into the existing file and put no GDCS.txt beside it.
    QCOMPARE(QDir(store_->folder()).entryList({"*cs*", "*CS*"}, QDir::Files), QStringList{"gdcs.TXT"});
    QCOMPARE(fileBytes(*store_, "gdcs.TXT"), QByteArray("X"));
}

void SettingsStoreTest::readsLineEndsOfAnyKind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    // The value joins lines with CR LF whatever the file used, and a line end after the last line
    // adds no empty line.
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << "a\r\nb";
    QTest::newRow("LF only (edited on Linux)") << QByteArray("a\nb") << "a\r\nb";
    QTest::newRow("trailing line end") << QByteArray("a\r\n") << "a";
    QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb") << "a\r\n\r\nb";
    QTest::newRow("empty file") << QByteArray() << "";
}

void SettingsStoreTest::readsLineEndsOfAnyKind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    putBytes(*store_, "K.TXT", bytes);
    QCOMPARE(store_->ReadSetting("K"), value);
}

void SettingsStoreTest::invalidGbkAndBinaryGarbageDoNotCrash()
{
    // The length is given because the data holds a zero byte; without it the array would end after
    // three bytes. 0x20 cannot follow a lead byte in GBK, and 0xFF is no lead byte.
    putBytes(*store_, "COM.TXT", QByteArray("\x81\x20\xff\x00\x01garbage", 12));
    const auto line = store_->readFirstLine("COM.TXT");
    QVERIFY(line);
    QVERIFY(!platform::WholeInt(*line));
    // 131 is odd, so the formula runs through all 256 byte values in every 256 steps, sixteen
    // times in 4096 bytes: 7, 138, 13 (a CR) and so on.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) & 0xFF);
    putBytes(*store_, "GDCS.txt", noise);
    QVERIFY(store_->readLines("GDCS.txt"));
}

void SettingsStoreTest::writeReplacesWholeFileAtomically()
{
    // The long text goes first, so that any part of it surviving the one-character write would
    // show in the bytes.
    QVERIFY(store_->writeFile("pic_char.txt", QString(1000, QLatin1Char('x'))));
    QVERIFY(store_->writeFile("pic_char.txt", "短"));
    QCOMPARE(fileBytes(*store_, "pic_char.txt"), platform::toGbk("短"));
    // No temporary files left behind.
    QCOMPARE(QDir(store_->folder()).entryList(QDir::Files), QStringList{"pic_char.txt"});
}

void SettingsStoreTest::modelChoice_data()
{
    QTest::addColumn<QByteArray>("file");   // "<missing>" for none
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QByteArray>("after");
    // No file gives index 1 and creates none. The changed column is not about the file: row 0 has
    // it true with the bytes as they were.
    QTest::newRow("missing") << QByteArray("<missing>") << 1 << false << QByteArray("<missing>");
    QTest::newRow("0") << QByteArray("0") << 0 << true << QByteArray("0");
    QTest::newRow("1") << QByteArray("1") << 1 << false << QByteArray("1");
    QTest::newRow("2") << QByteArray("2") << 2 << true << QByteArray("2");
    // The first line decides: 7 becomes index 2, and the file is rewritten as 2, losing its second
    // line.
    QTest::newRow("anything else is L") << QByteArray("7\r\nmore") << 2 << true << QByteArray("2");
}

void SettingsStoreTest::modelChoice()
{
    QFETCH(QByteArray, file);
    QFETCH(int, index);
    QFETCH(bool, changed);
    QFETCH(QByteArray, after);
    if (file != "<missing>")
        putBytes(*store_, "xinghao.txt", file);
    const ModelChoice c = LoadModelChoice(*store_);
    QCOMPARE(c.index, index);
    QCOMPARE(c.changed, changed);
    QCOMPARE(fileBytes(*store_, "xinghao.txt"), after);
    QCOMPARE(ModelAllowsAdjustments(c.index), index != 2);
}

void SettingsStoreTest::pictureParamsFormat()
{
    // Eleven values joined by CR LF, with no line end after the last.
    QVERIFY(WriteStaticPictureParams(*store_, StaticPictureParams{}));
    QCOMPARE(fileBytes(*store_, "jz_pic_cs.txt"),
             QByteArray("32\r\n5\r\n0\r\n60\r\n0\r\n1\r\n8\r\n150\r\n16\r\n50\r\n1"));
    StaticPictureParams p;
    p.dotSize = "48";
    p.font = 3;
    p.colour = 9;
    QVERIFY(WriteStaticPictureParams(*store_, p));
    // With 5 fonts the valid indexes are 0 to 4, so font 3 is kept; with 3 fonts they end at 2 and
    // it falls back to 0.
    QCOMPARE(ReadStaticPictureParams(*store_, StaticPictureParams{}, 5), p);
    // Written on a machine with more fonts: the first font, the rest as stored.
    QCOMPARE(ReadStaticPictureParams(*store_, StaticPictureParams{}, 3).font, 0);
    StaticPictureParams fewer = p;
    fewer.font = 0;
    QCOMPARE(ReadStaticPictureParams(*store_, StaticPictureParams{}, 3), fewer);
}

// The real clock's runAside: the work runs on another thread while this
// one's event loop goes on. The work here can only end once a timer of this
// thread has fired.
void SettingsStoreTest::realClockRunsWorkAside()
{
    platform::SystemClock clock;
    std::atomic_bool fired = false;
    // Fires only if this thread's event loop turns while runAside waits; a runAside that simply
    // blocked would leave the flag false.
    QTimer::singleShot(0, [&] { fired = true; });
    QThread *ranOn = nullptr;
    const bool result = clock.runAside([&] {
        ranOn = QThread::currentThread();
        // Ends the loop after five seconds, so a blocked event loop fails the test instead of
        // hanging it.
        QDeadlineTimer limit(5000);
        while (!fired && !limit.hasExpired())
            QThread::msleep(1);
        return bool(fired);
    });
    QVERIFY(result);
    QVERIFY(ranOn != nullptr);
    QVERIFY(ranOn != QThread::currentThread());
}

namespace {
// The real clock, whose first pause is where the operator's choice stores
// the same setting anew while the save aside is under way.
class SaveDuringPause : public platform::SystemClock {
public:
    explicit SaveDuringPause(const SettingsStore &store) : store_(store) {}
    void pause(int ms) override
    {
        // The later save completes before the real pause begins, so it lands in the middle of the
        // save aside. Further pauses only wait.
        if (++pauses == 1)
            store_.WriteSetting("BTL", "7");
        SystemClock::pause(ms);
    }
    int pauses = 0;

private:
    const SettingsStore &store_;
};
} // namespace

// A save aside and a later save of the same file made meanwhile: the later
// one's value stays, however the two threads run.
void SettingsStoreTest::saveAsideLosesNoLaterSave()
{
    // Repeated because thread timing varies. Each round resets the file to 0 and saves 3 or 4
    // aside, so a 7 can come only from that round's later save.
    for (int round = 0; round < 20; ++round) {
        QVERIFY(store_->WriteSetting("BTL", "0"));
        SaveDuringPause clock(*store_);
        QVERIFY(store_->WriteSettingAside("BTL", QString::number(3 + round % 2), clock));
        // Shows that the later save took place at all, since it is made inside the first pause.
        QVERIFY(clock.pauses >= 1);
        QCOMPARE(fileBytes(*store_, "BTL.TXT"), QByteArray("7"));
        QCOMPARE(store_->ReadSetting("BTL"), QStringLiteral("7"));
    }
    QCOMPARE(QDir(store_->folder()).entryList(QDir::Files), QStringList{"BTL.TXT"});
}

// A folder that cannot be made (a file stands in its place): false, and the
// failure reported once, with the folder, on the calling thread.
void SettingsStoreTest::saveAsideFailureIsReported()
{
    // A plain file at this path keeps a folder of the same name from being created.
    const QString blocked = dir_->filePath("blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const SettingsStore store(blocked);
    QStringList reported;
    QThread *reportedOn = nullptr;
    store.setOnWriteFailure([&](const QString &folder) {
        reported << folder;
        reportedOn = QThread::currentThread();
    });
    platform::SystemClock clock;
    QVERIFY(!store.WriteSettingAside("BTL", "3", clock));
    // Comparing the whole list also proves there was a single report; the path comes in native
    // separators.
    QCOMPARE(reported, QStringList{QDir::toNativeSeparators(blocked)});
    QCOMPARE(reportedOn, QThread::currentThread());
}

// A QCoreApplication is enough here: timers and event loops work without a display.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "test_settings_store.moc"
