// captionctl --trace against captionsim on a pseudo-terminal: the traffic
// log's lines on standard error, the same lines in the log file of the
// settings folder, and a dry run that shows its frames but writes no log.

#include "support/ctl_run.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testing::CtlRun;
using testing::RunCaptionctl;

const QRegularExpression kStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\| "));

// The traffic lines of a run without their time stamps (checked for form).
QStringList Unstamped(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        if (kStamp.match(line).hasMatch())
            out << line.mid(26);
    }
    return out;
}

QStringList LogFileLines(const QString &home)
{
    QFile f(QDir(home).filePath("savefiles/log/traffic.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class CaptionctlTraceTest : public QObject {
    Q_OBJECT
private slots:
    void scanWithASilentAddress();
    void captionSend();
    void dryRun();
};

void CaptionctlTraceTest::scanWithASilentAddress()
{
    testing::SimProcess sim({"-a", "2"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "--trace", "scan", "1-2"});
    QCOMPARE(run.status, 5);
    QCOMPARE(run.out, QStringLiteral("1 missing\n2 connected\n"));
    const QString port = QStringLiteral("COM1（%1） | 115200 | ").arg(sim.pty());
    const QStringList expected{
        port + "发送 | 0x16 扫描设备 | 地址 1 | 6 字节 | 5A 5B 01 16 01 02 | 已发送",
        port + "接收 | 0x16 扫描设备 | 地址 1 | 0 字节 | - | 301 毫秒内无应答",
        port + "发送 | 0x16 扫描设备 | 地址 2 | 6 字节 | 5A 5B 02 16 01 02 | 已发送",
        port + "接收 | 0x16 扫描设备 | 地址 2 | 1 字节 | 02 | 收到应答",
    };
    QCOMPARE(Unstamped(run.errLines()), expected);
    // The file holds the very lines, stamps and all.
    QStringList traced;
    for (const QString &line : run.errLines()) {
        if (kStamp.match(line).hasMatch())
            traced << line;
    }
    QCOMPARE(LogFileLines(home.path()), traced);
}

void CaptionctlTraceTest::captionSend()
{
    testing::SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "--to", "1", "--trace", "send", "scroll", "AB"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(Unstamped(run.errLines()),
             QStringList{QStringLiteral("COM1（%1） | 115200 | 发送 | 0x22 滚动字幕刷新 | 地址 1 | 13 字节 | "
                                        "5A 5B 01 22 00 00 00 00 04 A3 C1 A3 C2 | 已发送")
                             .arg(sim.pty())});
    QVERIFY(run.errLines().contains(QStringLiteral("操作完成")));
    QCOMPARE(testing::SimLinesOfType(sim.finish(), "frame").size(), 1);
}

// Nothing goes on a line: the frames are traced, no log file is written.
void CaptionctlTraceTest::dryRun()
{
    QTemporaryDir home;
    const CtlRun run = RunCaptionctl(home.path(), {"--dry-run", "--to", "5", "--trace", "captions", "off"});
    QCOMPARE(run.status, 0);
    const QStringList lines = Unstamped(run.errLines());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith(QStringLiteral(" | 115200 | 发送 | 0x19 关闭字幕 | 地址 5 | 6 字节 | "
                                              "5A 5B 05 19 00 00 | 已发送")),
             qPrintable(lines[0]));
    QVERIFY(!QDir(home.path()).exists("savefiles/log"));
}

QTEST_GUILESS_MAIN(CaptionctlTraceTest)
#include "test_captionctl_trace.moc"
