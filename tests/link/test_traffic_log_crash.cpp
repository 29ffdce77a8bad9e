// A crash loses at most the line being written: a child process writes
// traffic log lines (small files, rotating all the time) and is killed with
// SIGKILL at random moments, then started again where the files end. Every
// line in the files is whole and the one it should be, and they follow each
// other without a gap, across the rotated files and across the kills. The
// kill may cut the line being written where it crosses a page of the file:
// that piece, at the end of traffic.log only, is the start of the next line,
// and the next run cuts it off.

#include "link/command_frame.h"
#include "link/traffic_line.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

const QDateTime kBase(QDate(2026, 12, 15), QTime(21, 0));

QString ExpectedLine(qint64 n)
{
    devlink::TrafficRecord r;
    r.time = kBase.addMSecs(n);
    r.baud = 0;
    r.command = QStringLiteral("0x16 扫描设备");
    r.destination = QStringLiteral("地址 %1").arg(n % 255);
    r.bytes = devlink::ScanProbeCommand(quint8(n % 255));
    r.outcome = devlink::kTrafficSentText;
    return devlink::FormatTrafficLine(r);
}

} // namespace

class TrafficLogCrashTest : public QObject {
    Q_OBJECT
private slots:
    void killedWhileWriting();
};

void TrafficLogCrashTest::killedWhileWriting()
{
#ifndef Q_OS_LINUX
    QSKIP("the writer is killed with SIGKILL: Linux only");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    QRandomGenerator random(20261215);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 next = 0;   // the line the next run starts with
    int kills = 0;
    qint64 linesSeen = 0;
    int cuts = 0;   // kills that cut a line
    for (; kills < 60 && elapsed.elapsed() < 30000; ++kills) {
        QProcess child;
        child.setProgram(QStringLiteral(TRAFFIC_LOOP_PROGRAM));
        child.setArguments({folder, QString::number(next)});
        child.start();
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        QVERIFY(child.waitForReadyRead(5000));
        QCOMPARE(child.readLine(), QByteArray("writing\n"));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Oldest file first: traffic.log.2, .1, then traffic.log.
        QByteArray all;
        for (const char *name : {"traffic.log.2", "traffic.log.1", "traffic.log"}) {
            QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            if (qstrcmp(name, "traffic.log") != 0)
                QVERIFY2(bytes.isEmpty() || bytes.endsWith("\r\n"),
                         qPrintable(QStringLiteral("kill %1: %2 ends inside a line").arg(kills).arg(name)));
            all += bytes;
        }
        QByteArray cut;
        if (!all.isEmpty() && !all.endsWith('\n')) {
            const qsizetype end = all.lastIndexOf('\n') + 1;
            cut = all.mid(end);
            all.truncate(end);
            ++cuts;
        }
        QList<QByteArray> lines = all.split('\n');
        QVERIFY(lines.takeLast().isEmpty());
        QVERIFY(!lines.isEmpty());
        // The first line found tells where the files begin now.
        const QString first = QString::fromUtf8(lines.first().chopped(1));
        const qint64 start = kBase.msecsTo(QDateTime::fromString(first.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        QVERIFY2(start >= 0, qPrintable(first));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(lines[i].endsWith('\r'));
            const QString line = QString::fromUtf8(lines[i].chopped(1));
            if (line != ExpectedLine(start + i))
                QFAIL(qPrintable(QStringLiteral("kill %1, line %2: %3").arg(kills).arg(start + i).arg(line)));
        }
        const qint64 last = start + lines.size() - 1;
        if (!cut.isEmpty())
            QVERIFY2((ExpectedLine(last + 1).toUtf8() + "\r\n").startsWith(cut),
                     qPrintable(QStringLiteral("kill %1: cut piece %2").arg(kills).arg(QString::fromUtf8(cut))));
        QVERIFY2(last >= next, "the run wrote no line");
        linesSeen += last - next + 1;
        next = last + 1;
    }
    qInfo("%d kills, %d of them cut a line, %lld lines written", kills, cuts, linesSeen);
    QVERIFY(kills >= 20);
#endif
}

QTEST_GUILESS_MAIN(TrafficLogCrashTest)
#include "test_traffic_log_crash.moc"
