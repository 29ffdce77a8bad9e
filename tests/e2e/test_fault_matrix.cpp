// Every operation that talks to devices against every way the line can fail:
// the port missing or vanishing mid-operation (scripted in-process ports on
// the fake clock), a device that is silent, late, wrong or says too much
// (virtual devices in the same process, fake clock), and a network port that
// refuses or drops the connection (captionsim over TCP, real clock). For each
// cell: the exact message the operator sees, no hang, nothing reported as
// done, and the same operation on the same link works once the fault is gone.
// The device faults of the quick operations are played once more by
// captionsim on a pseudo-terminal, through the real serial port.

#include "support/fakes.h"
#include "support/sim_line.h"
#include "support/sim_process.h"

#include "captions/caption_memory.h"
#include "captions/caption_send.h"
#include "devices/caption_info.h"
#include "devices/device_scan.h"
#include "devices/factory_reset.h"
#include "devices/font_library.h"
#include "devices/readback.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "settings/settings_store.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testing::ScriptedDialogs;

namespace {

enum Op { CaptionSend, Scan, Readback, CaptionInfo, Glyph, FontErase, FontBlocks, FactoryReset };
enum Fault { PortMissing, PortVanished, Silent, Late, Wrong, TooLong, TcpRefused, TcpDropped, VanishedAwaitingReply };

const char *const kOpNames[] = {"caption send", "scan",       "readback",    "caption info",
                                "glyph",        "font erase", "font blocks", "factory reset"};
const char *const kFaultNames[] = {"port missing", "port vanished", "device silent", "device late",
                                   "device wrong", "reply too long", "tcp refused", "tcp dropped",
                                   "port vanished awaiting reply"};

// What an operation ended with, as the operator saw it.
struct Outcome {
    bool success = false;
    QStringList shown;   // "title|text" of every message, then the window's text
};

QByteArray FontLibrary()
{
    QByteArray library(devices::kFontLibraryBytes, '\0');
    for (int i = 0; i < library.size(); ++i)
        library[i] = char(i % 251);
    return library;
}

// The longest an operation may take on a line that fails: its reply limits
// and pauses, with a margin.
qint64 LimitMs(Op op)
{
    switch (op) {
    case CaptionSend: return 3000;
    case Scan: return devices::kProbeReplyLimitMs + devices::kProbePauseMs + 500;
    case Readback: return 2 * 8 * (2 * devices::kReadbackReplyLimitMs + 200);
    case CaptionInfo: return 2 * devices::kCaptionInfoReplyLimitMs + 500;
    case Glyph: return 2 * devices::kGlyphReplyLimitMs + 500;
    case FontErase: return devices::kEraseReplyLimitMs + 500;
    case FontBlocks: return devices::kBlockReplyLimitMs + 500;
    case FactoryReset: return devices::kBeforeDeletePauseMs + devices::kAfterDeletePauseMs + 500;
    }
    return 0;
}

Outcome Run(Op op, operation::OperationContext &ctx, ScriptedDialogs &dialogs)
{
    dialogs.messages.clear();
    Outcome out;
    switch (op) {
    case CaptionSend: {
        captions::CaptionMemory memory;
        captions::CaptionSendRequest r;
        r.mode = captions::ScrollLarge;
        r.text = QStringLiteral("欢迎光临");
        r.autoCloseText = QStringLiteral("0");
        out.success = captions::SendCaption(ctx, r, memory).sent;
        break;
    }
    case Scan: {
        devlink::Destination queue;
        queue.queueAddresses = QByteArray(1, char(1));
        const devices::ScanResult r = devices::ScanDevices(ctx, queue);
        out.success = r.fault == 0 && r.connected == QList<quint8>{1};
        // The report window, unless a port fault ended the scan (then there is none).
        if (r.fault == 0)
            out.shown << QStringLiteral("window|") + devices::ScanReportText(r).section(QStringLiteral("\r\n"), 0, 2);
        break;
    }
    case Readback: {
        dialogs.answers = {true};
        const devices::ReadbackResult r = devices::ParameterReadback(ctx, false);
        out.success = r.fault == 0 && r.report.count(QStringLiteral("成功读出")) == 2;
        break;
    }
    case CaptionInfo: {
        const devices::CaptionInfoResult r = devices::ReadCaptionInfo(ctx, QStringLiteral("1"));
        out.success = r.shown;
        if (r.shown)
            out.shown << QStringLiteral("window|") + r.window.text.section(QStringLiteral("\r\n"), 0, 0);
        break;
    }
    case Glyph: {
        const QString text = devices::Get_JzZm(ctx, 1);
        out.success = text == QStringLiteral("(地址码 1 的设备)  无静止字幕！");
        if (!text.isEmpty())
            out.shown << QStringLiteral("window|") + text;
        break;
    }
    case FontErase:
        out.success = devices::SendErase(ctx).outcome == devices::FontOutcome::Done;
        break;
    case FontBlocks:
        out.success = devices::SendFontBlocks(ctx, FontLibrary()).outcome == devices::FontOutcome::Done;
        break;
    case FactoryReset:
        dialogs.answers = {true};
        out.success = devices::FactoryReset(ctx, {true, false, 2}).done;
        break;
    }
    for (const testing::Message &m : dialogs.messages)
        out.shown.prepend(m.title + QLatin1Char('|') + m.text);
    return out;
}

// The program's side on a real port (network or pseudo-terminal), with the real clock: the link maps
// COM1 to whatever target the test points it at.
struct NetworkProgram {
    NetworkProgram() : link(factory, clock, [this](int) { return target; }) {}
    // COM1 now stands for this port.
    void pointAt(const QString &port)
    {
        target = port;
        link.setPortNumber(1);
    }

    QString target;
    platform::SystemClock clock;
    devlink::SystemPortFactory factory{&clock};
    devlink::DeviceLink link;
    ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts{clock};
    QTemporaryDir dir;
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    int portMissingCalls = 0;
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts,
                                    [this] { ++portMissingCalls; }};
};

// captionsim arguments for an operation: two channels for the readback, a
// short erase for the font library.
QStringList SimArguments(Op op)
{
    if (op == Readback)
        return {"-a", "1:0", "-a", "2:1"};
    if (op == FontErase)
        return {"-a", "1", "--erase-ms", "100"};
    return {"-a", "1"};
}

// A local TCP port nobody listens on.
quint16 ClosedTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void cell_data();
    void cell();
    void deviceFaultOnPseudoTerminal_data();
    void deviceFaultOnPseudoTerminal();
};

void FaultMatrixTest::cell_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("notApplicable");
    QTest::addColumn<QStringList>("shown");
    const QString missing = QStringLiteral("警告！|该串口不存在！");
    const QString vanished = QStringLiteral(
        "警告！|串口COM1（{port}）已断开连接，本次操作已中止。请检查串口线或转换器后重试。");
    const QString refused =
        QStringLiteral("警告！|无法连接到COM1（{port}），请检查网络串口服务器的地址、端口和电源。");
    const QString noReplyRead = QStringLiteral("the operation reads no reply");
    const QString anyByteValid =
        QStringLiteral("every byte is a valid answer: a value off by one cannot be told from the device's own");
    const auto row = [](int op, int fault, const QStringList &shown, const QString &notApplicable = {}) {
        QTest::addRow("%s, %s", kOpNames[op], kFaultNames[fault]) << op << fault << notApplicable << shown;
    };
    // Port and connection faults: the same message for every operation, and
    // nothing else (no report of silent devices after a port fault).
    for (int op = CaptionSend; op <= FactoryReset; ++op) {
        row(op, PortMissing, {missing});
        row(op, PortVanished, {vanished});
        row(op, TcpRefused, {refused});
        row(op, TcpDropped, {vanished});
    }
    // The port goes while a silent device's reply is awaited: the port fault
    // alone is reported, the device is not blamed as well.
    for (int op = Scan; op <= FontBlocks; ++op)
        row(op, VanishedAwaitingReply, {vanished});
    // Device faults.
    for (int fault : {Silent, Late, Wrong, TooLong, VanishedAwaitingReply}) {
        row(CaptionSend, fault, {}, noReplyRead);
        row(FactoryReset, fault, {}, noReplyRead);
    }
    const QString scanReport = QStringLiteral("window|您共选择了1个设备\r\n已连接设备：0个\r\n未连接设备：1个");
    for (int fault : {Silent, Late, Wrong, TooLong})
        row(Scan, fault, {scanReport});
    const QString readbackFailed = QStringLiteral(
        "|第1路：通信错误，请检查通信端口及连接线等是否正确，或设备有故障\r\n"
        "第2路：通信错误，请检查通信端口及连接线等是否正确，或设备有故障\r\n");
    row(Readback, Silent, {readbackFailed});
    row(Readback, Late, {readbackFailed});
    row(Readback, Wrong, {}, anyByteValid);
    row(Readback, TooLong, {readbackFailed});
    row(CaptionInfo, Silent, {QStringLiteral("|") + devices::kNoHeaderText});
    row(CaptionInfo, Late, {QStringLiteral("|") + devices::kNoHeaderText});
    // A changed length byte, or a stray byte, leaves the second part short or long.
    row(CaptionInfo, Wrong, {QStringLiteral("|") + devices::kNoBodyText});
    row(CaptionInfo, TooLong, {QStringLiteral("|") + devices::kNoBodyText});
    const QString glyphError = QStringLiteral("window|(地址码 1 的设备)  通信错误！");
    row(Glyph, Silent, {glyphError});
    row(Glyph, Late, {glyphError});
    row(Glyph, Wrong, {}, anyByteValid);
    row(Glyph, TooLong, {glyphError});
    for (int fault : {Silent, Late, Wrong, TooLong}) {
        row(FontErase, fault, {QStringLiteral("错误|返回错误1")});
        row(FontBlocks, fault, {QStringLiteral("错误|返回错误2  0")});
    }
}

void FaultMatrixTest::cell()
{
    QFETCH(int, op);
    QFETCH(int, fault);
    QFETCH(QString, notApplicable);
    QFETCH(QStringList, shown);
    if (!notApplicable.isEmpty())
        QSKIP(qPrintable(QStringLiteral("does not apply: ") + notApplicable));

    if (fault == TcpRefused || fault == TcpDropped) {
        NetworkProgram p;
        std::unique_ptr<testing::SimProcess> sim;
        if (fault == TcpRefused) {
            const quint16 port = ClosedTcpPort();
            QVERIFY(port != 0);
            p.pointAt(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
        } else {
            // The connection goes down after the first three bytes the
            // operation sends; the next connection is served.
            sim = std::make_unique<testing::SimProcess>(SimArguments(Op(op)) + QStringList{"--fault", "drop-once:3"});
            QVERIFY(sim->ok());
            p.pointAt(sim->tcp());
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome failed = Run(Op(op), p.ctx, p.dialogs);
        QVERIFY(!failed.success);
        QStringList expected;
        for (const QString &s : shown)
            expected << QString(s).replace(QStringLiteral("{port}"), p.target);
        QCOMPARE(failed.shown, expected);
        QCOMPARE(p.portMissingCalls, 0);
        QVERIFY(!p.link.isOpen());
        // Bounded by the operation's own limits, not by the test's timeout.
        QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));

        if (!sim) {
            sim = std::make_unique<testing::SimProcess>(SimArguments(Op(op)));
            QVERIFY(sim->ok());
            p.pointAt(sim->tcp());
        }
        const Outcome again = Run(Op(op), p.ctx, p.dialogs);
        QVERIFY(again.success);
        QVERIFY2(!again.shown.join(QLatin1Char('\n')).contains(QStringLiteral("警告！|")),
                 qPrintable(again.shown.join(QLatin1Char('\n'))));
        return;
    }

    QList<sim::DeviceConfig> devices{{}};
    if (op == Readback) {
        devices = {{}, {}};
        devices[1].address = 2;
        devices[1].channel = 1;
    }
    testing::SimLine line(devices);
    bool vanishArmed = false;
    int writesBefore = 0;
    int portMissingCalls = 0;
    line.ctx.portMissing = [&] { ++portMissingCalls; };
    sim::Faults faults;
    switch (fault) {
    case PortMissing:
        line.ports.setup = [](sim::InProcessPort &p) { p.setOpenFault(platform::FaultInvalidPort); };
        break;
    case PortVanished:
        // Gone at the first pause after the operation's first write: the next
        // write or the wait for a reply meets a port that is no more.
        vanishArmed = true;
        line.clock.onPause = [&] {
            if (vanishArmed && line.ports.last && line.ports.record().writes.size() > writesBefore) {
                vanishArmed = false;
                line.ports.last->vanish();
            }
        };
        break;
    case VanishedAwaitingReply:
        // Gone at the first one-millisecond pause after a write: those are
        // the waits for a reply, which never comes.
        faults.silent = true;
        vanishArmed = true;
        line.clock.onPause = [&] {
            if (vanishArmed && line.ports.last && line.ports.record().writes.size() > writesBefore
                && line.clock.pauses.last() == 1) {
                vanishArmed = false;
                line.ports.last->vanish();
            }
        };
        break;
    case Silent:
        faults.silent = true;
        break;
    case Late:
        faults.lateMs = 60000;   // past every operation's limit
        break;
    case Wrong:
        faults.wrongValue = true;
        break;
    case TooLong:
        faults.extraBytes = 1;
        break;
    }
    for (int i = 0; i < devices.size(); ++i)
        line.device(i).setFaults(faults);

    const qint64 start = line.clock.nowMs();
    const Outcome failed = Run(Op(op), line.ctx, line.dialogs);
    QVERIFY(!failed.success);
    QStringList expected;
    for (const QString &s : shown)
        expected << QString(s).replace(QStringLiteral("{port}"), QStringLiteral("sim:COM1"));
    QCOMPARE(failed.shown, expected);
    // Bounded by the operation's own limits on the fake clock.
    QVERIFY2(line.clock.nowMs() - start <= LimitMs(Op(op)),
             qPrintable(QString::number(line.clock.nowMs() - start)));
    QCOMPARE(portMissingCalls, fault == PortMissing ? 1 : 0);
    QVERIFY(!line.link.isOpen());

    // The fault is gone: the operator tries again on the same link after a
    // minute, by when anything late has arrived.
    line.ports.setup = {};
    if (fault == PortMissing && line.ports.last)
        line.ports.last->setOpenFault(platform::FaultNone);
    for (int i = 0; i < devices.size(); ++i)
        line.device(i).setFaults({});
    line.clock.advance(61000);
    const Outcome again = Run(Op(op), line.ctx, line.dialogs);
    QVERIFY(again.success);
    QVERIFY2(!again.shown.join(QLatin1Char('\n')).contains(QStringLiteral("警告！|")),
             qPrintable(again.shown.join(QLatin1Char('\n'))));
}


// The same device faults from captionsim on a pseudo-terminal, with the real
// port and clock, for the operations whose limits are short.
void FaultMatrixTest::deviceFaultOnPseudoTerminal_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("simFault");
    QTest::addColumn<QStringList>("shown");
    const QString scanReport = QStringLiteral("window|您共选择了1个设备\r\n已连接设备：0个\r\n未连接设备：1个");
    QTest::newRow("scan, device silent") << int(Scan) << "silent" << QStringList{scanReport};
    QTest::newRow("scan, device late") << int(Scan) << "late:600" << QStringList{scanReport};
    QTest::newRow("scan, device wrong") << int(Scan) << "wrong" << QStringList{scanReport};
    QTest::newRow("scan, reply too long") << int(Scan) << "long:2" << QStringList{scanReport};
    QTest::newRow("caption info, device silent")
        << int(CaptionInfo) << "silent" << QStringList{QStringLiteral("|") + devices::kNoHeaderText};
    QTest::newRow("caption info, device wrong")
        << int(CaptionInfo) << "wrong" << QStringList{QStringLiteral("|") + devices::kNoBodyText};
    QTest::newRow("caption info, reply too long")
        << int(CaptionInfo) << "long:2" << QStringList{QStringLiteral("|") + devices::kNoBodyText};
    QTest::newRow("glyph, reply too long")
        << int(Glyph) << "long:2" << QStringList{QStringLiteral("window|(地址码 1 的设备)  通信错误！")};
}

void FaultMatrixTest::deviceFaultOnPseudoTerminal()
{
    QFETCH(int, op);
    QFETCH(QString, simFault);
    QFETCH(QStringList, shown);
    testing::SimProcess sim(SimArguments(Op(op)) + QStringList{"--fault", simFault});
    QVERIFY(sim.ok());
    NetworkProgram p;
    p.pointAt(sim.pty());
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome failed = Run(Op(op), p.ctx, p.dialogs);
    QVERIFY(!failed.success);
    QCOMPARE(failed.shown, shown);
    QVERIFY(!p.link.isOpen());
    QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "test_fault_matrix.moc"
