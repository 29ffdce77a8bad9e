// Saving survives a crash at any moment: a child process rewrites the
// settings and data files through the program's writers, alternating between
// two known contents, and is killed with SIGKILL at random moments. Every file
// is then the old content or the new one exactly, and the start-up cleanup
// leaves no temporary file behind.

#include "support/save_loop.h"

#include "platform/text_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

testing::SaveLoopFolders FoldersIn(const QString &root)
{
    return {root, QDir(root).filePath(QStringLiteral("savefiles"))};
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void knownContents();
    void killedWhileSaving();
};

// The two contents the loop alternates between, as the writers make them.
void CrashSafetyTest::knownContents()
{
    QTemporaryDir dir;
    const testing::SaveLoopFolders a = FoldersIn(dir.filePath(QStringLiteral("a")));
    const testing::SaveLoopFolders b = FoldersIn(dir.filePath(QStringLiteral("b")));
    QVERIFY(testing::WriteSaveLoopVariant(a, 0));
    QVERIFY(testing::WriteSaveLoopVariant(b, 1));
    const auto first = testing::SaveLoopFiles(a);
    const auto second = testing::SaveLoopFiles(b);
    const QStringList names{"program/data.txt",         "settings/BTL.TXT",
                            "settings/Lv1Checked.TXT",  "settings/ZhKj16.TXT",
                            "settings/jz_char_cs.txt",  "settings/jz_pic_cs.txt"};
    QCOMPARE(first.keys(), names);
    QCOMPARE(second.keys(), names);
    QCOMPARE(first.value("settings/BTL.TXT"), QByteArray("3"));
    QCOMPARE(second.value("settings/BTL.TXT"), QByteArray("7"));
    QCOMPARE(first.value("settings/jz_char_cs.txt"), QByteArray("5\r\n3\r\n150\r\n0\r\n6"));
    QCOMPARE(second.value("settings/jz_char_cs.txt"), QByteArray("12\r\n40\r\n288\r\n2\r\n1"));
    QVERIFY(first.value("program/data.txt").startsWith("0\r\n"));
    QCOMPARE(first.value("settings/Lv1Checked.TXT").size(), 255);
    // Every file differs between the two, so a kill that leaves one of them
    // half written cannot pass for either.
    for (const QString &name : names)
        QVERIFY2(first.value(name) != second.value(name), qPrintable(name));
}

void CrashSafetyTest::killedWhileSaving()
{
#ifndef Q_OS_LINUX
    QSKIP("the save loop is killed with SIGKILL: Linux only");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const testing::SaveLoopFolders ref0 = FoldersIn(dir.filePath(QStringLiteral("ref0")));
    const testing::SaveLoopFolders ref1 = FoldersIn(dir.filePath(QStringLiteral("ref1")));
    QVERIFY(testing::WriteSaveLoopVariant(ref0, 0));
    QVERIFY(testing::WriteSaveLoopVariant(ref1, 1));
    const auto old = testing::SaveLoopFiles(ref0);
    const auto fresh = testing::SaveLoopFiles(ref1);

    const testing::SaveLoopFolders live = FoldersIn(dir.filePath(QStringLiteral("live")));
    QVERIFY(testing::WriteSaveLoopVariant(live, 0));

    QRandomGenerator random(20261215);
    constexpr int kKills = 150;
    // The loop is bounded twice over: by the number of kills and by time, so
    // a slow machine cuts the run short instead of stalling the suite.
    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0;
    int sawOld = 0;
    int sawNew = 0;
    int staleRemoved = 0;
    for (; kills < kKills && elapsed.elapsed() < 40000; ++kills) {
        QProcess child;
        child.setProgram(QStringLiteral(SAVE_LOOP_PROGRAM));
        child.setArguments({live.program, live.settings});
        child.start();
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        QVERIFY(child.waitForReadyRead(5000));
        QCOMPARE(child.readLine(), QByteArray("writing\n"));
        // A moment anywhere within the first few dozen rounds of writing.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(15000)));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const auto found = testing::SaveLoopFiles(live);
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            QVERIFY2(found.contains(it.key()), qPrintable(QStringLiteral("kill %1: %2 missing")
                                                              .arg(kills).arg(it.key())));
            const QByteArray &bytes = found.value(it.key());
            if (bytes == it.value())
                ++sawOld;
            else if (bytes == fresh.value(it.key()))
                ++sawNew;
            else
                QFAIL(qPrintable(QStringLiteral("kill %1: %2 is damaged (%3 bytes)")
                                     .arg(kills).arg(it.key()).arg(bytes.size())));
        }
        // Anything else is what a save cut short leaves beside its file.
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (old.contains(it.key()))
                continue;
            const QString name = it.key().section(QLatin1Char('/'), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^.+\\.txt\\.[A-Za-z0-9]{6}$"),
                                        QRegularExpression::CaseInsensitiveOption)
                         .match(name)
                         .hasMatch(),
                     qPrintable(QStringLiteral("kill %1: unexpected %2").arg(kills).arg(it.key())));
        }

        // What main() runs first on start-up.
        staleRemoved += platform::removeStaleSaveFiles(live.settings);
        staleRemoved += platform::removeStaleSaveFiles(live.program);
        QCOMPARE(testing::SaveLoopFiles(live).keys(), old.keys());
    }
    qInfo("%d kills, files found old %d times and new %d times, %d temporary files removed",
          kills, sawOld, sawNew, staleRemoved);
    QVERIFY(kills >= 50);
    // The kills landed inside the loop, not only before its first save.
    QVERIFY(sawNew > 0);
    QVERIFY(sawOld > 0);
#endif
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "test_crash_safety.moc"
