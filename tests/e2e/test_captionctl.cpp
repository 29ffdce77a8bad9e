// captionctl as a script runs it: the built program against captionsim on a
// pseudo-terminal and over TCP, its output and exit statuses.

#include "support/ctl_run.h"
#include "support/sim_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testing::CtlRun;
using testing::RunCaptionctl;

} // namespace

// Each slot starts its own captionsim and temporary home, so no settings, log or device state
// passes from one test to the next. The usual order is to run captionctl to its end, then call
// finish() for the simulator's JSON lines, and check frames and final device state. Exit status 5
// goes with a device that did not answer, 4 with a port that could not be opened.
class CaptionctlE2eTest : public QObject {
    Q_OBJECT
private slots:
    void scrollCaptionOverAPseudoTerminal();
    void staticCaptionWithTimedCloseOverTcp();
    void scanOfOneToFive();
    void storedPortThroughPortsFile();
    void captionInformation();
    void fontLibraryWithADeviceThatStopsAcknowledging();
    void fontLibraryLongFileToThreeDevices();
    void portThatDoesNotExist();
    void dryRunWithoutARuntimeFolder_data();
    void dryRunWithoutARuntimeFolder();
};

void CaptionctlE2eTest::scrollCaptionOverAPseudoTerminal()
{
    testing::SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    // The "-" makes the command take its caption from standard input. The input ends in a newline,
    // but the text checks below expect the caption without it.
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "--baud", "115200", "send", "scroll", "-"},
                        QString("欢迎收看\n").toUtf8());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("操作完成")));

    const QList<QJsonObject> lines = sim.finish();
    const QList<QJsonObject> frames = testing::SimLinesOfType(lines, "frame");
    // QCOMPARE returns from the test on a mismatch, so this count also guards the frames[0] access
    // below.
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].value("cmd").toString(), QStringLiteral("0x22"));
    QCOMPARE(frames[0].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎收看"));
    QCOMPARE(testing::SimFinalState(lines).value("caption").toObject().value("text").toString(),
             QStringLiteral("欢迎收看"));
}

void CaptionctlE2eTest::staticCaptionWithTimedCloseOverTcp()
{
    testing::SimProcess sim({"-a", "5"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.tcp(), "--to", "5", "--json", "send", "static",
                                      "今日通知", "--close-after", "30"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(result.value("ok").toBool(), true);
    QCOMPARE(result.value("command").toString(), QStringLiteral("send"));

    const QList<QJsonObject> frames = testing::SimLinesOfType(sim.finish(), "frame");
    // One command gives two frames, the caption first and its closing time second; the checks
    // below rely on that order.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].value("cmd").toString(), QStringLiteral("0x23"));
    QCOMPARE(frames[0].value("addr").toInt(), 5);
    QCOMPARE(frames[1].value("cmd").toString(), QStringLiteral("0x24"));
    // Twelve hex digits are the first six bytes: 5A 5B, address 05, command 24, then 00 00. The
    // time that follows is left to the whole-frame check below.
    QCOMPARE(frames[1].value("header").toString().left(12), QStringLiteral("5A5B05240000"));
    // Each frame line carries the whole frame.
    QCOMPARE(frames[0].value("bytes").toString(), QStringLiteral("5A5B052300000503009606000800001EBDF1C8D5CDA8D6AA"));
    // The frame ends in 1E 00, which is 30 with the low byte first, the value given to
    // --close-after.
    QCOMPARE(frames[1].value("bytes").toString(), QStringLiteral("5A5B052400001E00"));
}

void CaptionctlE2eTest::scanOfOneToFive()
{
    testing::SimProcess sim({"-a", "2", "-a", "4"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "scan", "1-5"});
    // Three of the five did not answer.
    QCOMPARE(run.status, 5);
    QCOMPARE(run.out, QStringLiteral("1 missing\n2 connected\n3 missing\n4 connected\n5 missing\n"));

    // The same simulator serves a second run, this time with a comma list instead of a range. Both
    // addresses answer, so the status is 0 where the first scan gave 5.
    const CtlRun json = RunCaptionctl(home.path(), {"--port", sim.pty(), "--json", "scan", "2,4"});
    QCOMPARE(json.status, 0);
    const QJsonObject result = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(result.value("connected").toArray(), (QJsonArray{2, 4}));
    QCOMPARE(result.value("missing").toArray(), QJsonArray());
    // Five probes from the first scan and two from the second make seven. A silent address is
    // therefore probed once, without a retry, and the simulator reports frames for addresses it
    // does not hold.
    QCOMPARE(testing::SimLinesOfType(sim.finish(), "frame").size(), 7);
}

void CaptionctlE2eTest::storedPortThroughPortsFile()
{
    testing::SimProcess sim({"-a", "1"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    // QFile creates a missing file but not a missing folder, so this must come before the first
    // write.
    QDir(home.path()).mkdir("savefiles");
    // The file is closed when f goes out of scope, so its text is on disk before captionctl
    // starts.
    auto write = [&](const char *name, const QByteArray &text) {
        QFile f(QDir(home.path()).filePath(QStringLiteral("savefiles/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The window's choice: COM3 at 115200, COM3 mapped to the device's line.
    write("COM.TXT", "3");
    write("BTL.TXT", "7");
    // The file has a comment line and CRLF line ends, so the run also shows that neither gets into
    // the port's name.
    write("PORTS.TXT", "# the virtual device\r\nCOM3=" + sim.pty().toUtf8() + "\r\n");
    // With no --port, the port can come only from the stored files.
    const CtlRun stored = RunCaptionctl(home.path(), {"captions", "off"});
    QVERIFY2(stored.status == 0, qPrintable(stored.err));
    // The name is given in lower case and must still find the COM3 entry.
    const CtlRun named = RunCaptionctl(home.path(), {"--port", "com3", "captions", "on"});
    QVERIFY2(named.status == 0, qPrintable(named.err));
    const QList<QJsonObject> lines = sim.finish();
    QCOMPARE(testing::SimLinesOfType(lines, "frame").size(), 2);
    // Off was sent before on, so a true value here needs the second command to have taken effect
    // last; the frame count shows that the first one arrived too.
    QCOMPARE(testing::SimFinalState(lines).value("captionsOn").toBool(), true);
}

void CaptionctlE2eTest::captionInformation()
{
    testing::SimProcess sim({"-a", "3"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    // The caption is sent first so that the device has a known text to report back.
    const CtlRun sent = RunCaptionctl(home.path(), {"--port", sim.pty(), "--to", "3", "send", "scroll", "晚间新闻"});
    QVERIFY2(sent.status == 0, qPrintable(sent.err));
    const CtlRun info = RunCaptionctl(home.path(), {"--port", sim.pty(), "--to", "3", "info"});
    QVERIFY2(info.status == 0, qPrintable(info.err));
    QVERIFY2(info.out.contains(QStringLiteral("晚间新闻")), qPrintable(info.out));
    QVERIFY(!info.out.contains(QLatin1Char('\r')));

    const CtlRun json = RunCaptionctl(home.path(), {"--port", sim.pty(), "--to", "3", "--json", "info"});
    QCOMPARE(json.status, 0);
    const QString text = QJsonDocument::fromJson(json.out.toUtf8()).object().value("text").toString();
    // Plain output uses bare newlines and ends with one more; the JSON text keeps CRLF and has no
    // final line end. For example "a\nb\n" becomes "a\r\nb\r\n", and chopping two characters
    // leaves "a\r\nb". The copy is needed because replace() changes the string in place.
    QCOMPARE(text, QString(info.out).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).chopped(2));

    // Nobody at 4.
    const CtlRun silent = RunCaptionctl(home.path(), {"--port", sim.pty(), "--to", "4", "info"});
    QCOMPARE(silent.status, 5);
    QCOMPARE(silent.out, QString());
}

void CaptionctlE2eTest::fontLibraryWithADeviceThatStopsAcknowledging()
{
    // The device acknowledges the erase and blocks 0 to 6, then goes quiet at block 7. The short
    // erase time keeps the test quick.
    testing::SimProcess sim({"-a", "1", "--erase-ms", "20", "--fault", "stop-ack:7"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    QFile library(QDir(home.path()).filePath("font.bin"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    // 208896 bytes are exactly 51 blocks of 4096, so nothing is cut off and the missing
    // acknowledgement is the only thing that can end the download early.
    library.write(QByteArray(208896, 0x33));
    // Closing flushes the buffered bytes; without it captionctl could read a shorter file.
    library.close();
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "--json", "font-library", library.fileName()});
    QCOMPARE(run.status, 5);
    QVERIFY2(run.err.contains(QStringLiteral("返回错误2  7")), qPrintable(run.err));
    QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object().value("failedBlock").toInt(), 7);
    const QList<QJsonObject> frames = testing::SimLinesOfType(sim.finish(), "frame");
    // The erase, then blocks 0 to 7; nothing after the silence.
    QCOMPARE(frames.size(), 9);
    QCOMPARE(frames.last().value("cmd").toString(), QStringLiteral("0x91"));
}

void CaptionctlE2eTest::fontLibraryLongFileToThreeDevices()
{
    // Three devices acknowledge every step; the file is a 16x16 GB2312 font
    // file, longer than the library: its first 51 blocks go.
    testing::SimProcess sim({"-a", "1", "-a", "2", "-a", "3", "--erase-ms", "20"});
    QVERIFY(sim.ok());
    QTemporaryDir home;
    QByteArray bytes(267616, '\0');
    // 251 does not divide the block size, so blocks differ: block 0 starts with 0, block 1 with
    // 4096 % 251 = 80. A swapped or repeated block would change the SHA-1 compared below.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    QFile library(QDir(home.path()).filePath("HZK16"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write(bytes);
    library.close();
    const CtlRun run = RunCaptionctl(home.path(), {"--port", sim.pty(), "--json", "font-library", library.fileName()});
    QCOMPARE(run.status, 0);
    QStringList said = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Qt may print its own QStandardPaths warning, depending on the environment. It is dropped so
    // that the exact comparison covers captionctl's messages alone.
    said.removeIf([](const QString &line) { return line.startsWith(QLatin1String("QStandardPaths")); });
    QCOMPARE(said, (QStringList{QStringLiteral("字库擦除完成，收到3个应答。"),
                                QStringLiteral("文件共267616字节，只发送前51块（208896字节），其余58720字节不发送。"),
                                QStringLiteral("ok 下载完成"),
                                QStringLiteral("51块都收到了应答：每块3个。")}));
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(json.value("fileBytes").toInt(), 267616);
    QCOMPARE(json.value("bytesNotSent").toInt(), 58720);
    QCOMPARE(json.value("eraseAcknowledgements").toInt(), 3);
    // Fewest and most both being 3 means that no block missed a device and none drew an extra
    // answer.
    QCOMPARE(json.value("blockAcknowledgements").toObject(),
             (QJsonObject{{"fewest", 3}, {"most", 3}}));
    const QList<QJsonObject> lines = sim.finish();
    const QList<QJsonObject> frames = testing::SimLinesOfType(lines, "frame");
    // One erase and 51 blocks make 52 frames. The three devices share them; sending to each in
    // turn would take 156.
    QCOMPARE(frames.size(), 52);
    QCOMPARE(frames.first().value("header").toString(), QStringLiteral("5A5BFF9000"));
    // The last header byte is the block number counted from 0: 0x32 is 50, the 51st block. The
    // address byte is FF, not the number of one device.
    QCOMPARE(frames.last().value("header").toString(), QStringLiteral("5A5BFF9132"));
    // Only the part that is sent is hashed, since the remaining 58720 bytes never reach a device.
    const QString sha1 = QString::fromLatin1(
        QCryptographicHash::hash(bytes.left(208896), QCryptographicHash::Sha1).toHex());
    // The index counts simulated devices from 0; it is not the address, which runs from 1 to 3
    // here.
    for (int device = 0; device < 3; ++device) {
        const QJsonObject state = testing::SimFinalState(lines, device);
        QCOMPARE(state.value("fontBlocks").toInt(), 51);
        QCOMPARE(state.value("fontLibrarySha1").toString(), sha1);
    }
}

void CaptionctlE2eTest::portThatDoesNotExist()
{
    QTemporaryDir home;
    // This run needs no simulator, because the port fails before a device could matter. The
    // message goes to standard error and standard output stays empty, so a script reading it gets
    // nothing.
    const CtlRun run = RunCaptionctl(home.path(), {"--port", "/dev/ttyCaptionctlMissing", "captions", "off"});
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains(QStringLiteral("该串口不存在！")), qPrintable(run.err));
    QCOMPARE(run.out, QString());

    // Nobody listens on that TCP port.
    const CtlRun tcp = RunCaptionctl(home.path(), {"--port", "tcp://127.0.0.1:1", "captions", "off"});
    QCOMPARE(tcp.status, 4);
}

void CaptionctlE2eTest::dryRunWithoutARuntimeFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("logo") << QStringList{"logo", "台标"} << QString();
    QTest::newRow("slot text") << QStringList{"slot", "3", "text", "通知"} << QString();
    QTest::newRow("switch") << QStringList{"--to", "5", "display", "endless"} << QString();
    // This command depends on a reply, which a dry run cannot get, so it alone expects a notice on
    // standard error. The status is still 0.
    QTest::newRow("caption information")
        << QStringList{"--to", "5", "info"} << QStringLiteral("试运行不连接设备，收不到应答，应答未检查。\n");
}

void CaptionctlE2eTest::dryRunWithoutARuntimeFolder()
{
    // As cron or a service starts it: no XDG_RUNTIME_DIR, no platform chosen.
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    // QProcess is used directly so that the test controls the environment. CAPTIONPUB_BUILD_DIR
    // must name the folder that holds the built captionctl.
    process.start(QDir(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR")).filePath("captionctl"),
                  QStringList{"--home", home.path(), "--dry-run"} + args);
    // This also fails when the program could not be started, before the exit code is looked at.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().contains("  # "));
    // Only what the command has to say: no Qt start-up warning, no "操作完成".
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), err);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CaptionctlE2eTest)
#include "test_captionctl.moc"
