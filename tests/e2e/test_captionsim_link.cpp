// The program's link against the virtual device, over a pseudo-terminal and
// over TCP: what the device decoded, what it answered, and the faults a
// sender meets (other speed, dropped connection).

#include "support/fakes.h"
#include "support/sim_process.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "platform/gbk_codec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using devlink::DeviceLink;
using testing::SimFinalState;
using testing::SimLinesOfType;
using testing::ReplyText;
using testing::SimProcess;

namespace {

// Runs the program's link code against a captionsim process and checks both ends of the line. A
// test starts the process, points a link at its pseudo-terminal or TCP target, opens the port,
// then alternates WriteBlocks with ReadReply, where the text "Err" means that no full reply came.
// After the port is closed, finish() yields the device's own JSON lines, and these show which
// bytes became frames, at what speed, and the state they left. One test goes round the link and
// drives the terminal directly, because it changes the speed of an open line.
struct Link {
    explicit Link(const QString &systemPort)
        : link(factory, clock, [systemPort](int) { return systemPort; })
    {
        // The resolver ignores the number and returns the given target, so 1 only decides the name
        // COM1 that fault messages show.
        link.setPortNumber(1);
    }
    // The factory and clock stand before the link because members are built in declaration order
    // and the link's constructor is handed both.
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    DeviceLink link;
};

// Sizes sent to the device count these GBK bytes, not characters: 欢迎收看 is four characters but
// eight bytes.
QByteArray scrollCaption(const QString &text)
{
    return platform::toGbk(text);
}

} // namespace

class CaptionsimLinkTest : public QObject {
    Q_OBJECT
private slots:
    void captionAndProbe_data();
    void captionAndProbe();
    void baudCommandThenNewSpeed();
    void speedNoDeviceKnowsIsTheLineBeingSetUp();
    void captionInformationOverTcp();
    void fontBlocksUntilTheDeviceStops();
    void droppedTcpConnection();
};

// QtTest pairs this with captionAndProbe by the _data suffix and runs that test once for each row.
void CaptionsimLinkTest::captionAndProbe_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::newRow("pseudo-terminal") << false;
    QTest::newRow("tcp") << true;
}

void CaptionsimLinkTest::captionAndProbe()
{
    QFETCH(bool, overTcp);
    SimProcess sim({"-a", "5", "-a", "6"});
    QVERIFY(sim.ok());
    Link l(overTcp ? sim.tcp() : sim.pty());
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 301)), QStringLiteral("05"));
    // No simulated device has address 9, so the read runs out its 301 ms and gives "Err"; a probe
    // that is heard returns the address itself.
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScanProbeCommand(9)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 301)), QStringLiteral("Err"));
    // The scrolling caption to device 6 only, in three writes as the sender makes them.
    devlink::Destination six;
    six.address = 6;
    const QByteArray codes = scrollCaption(QStringLiteral("欢迎收看"));
    // The header, size block and text are one frame to the device, although they arrive as three
    // writes with pauses between them.
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScrollTextHeader(six, devlink::kScrollRefresh)), 0);
    l.clock.pause(20);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScrollTextSizeBlock(1, quint16(codes.size()))), 0);
    l.clock.pause(20);
    QCOMPARE(devlink::WriteBlocks(l.link, codes), 0);
    QCOMPARE(l.link.ClosePort(), 0);

    const auto lines = sim.finish();
    QCOMPARE(sim.exitCode(), 0);
    const auto frames = SimLinesOfType(lines, "frame");
    // Two probes and one caption. The probe to address 9 counts too, though no device answered it.
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[2].value("cmd").toString(), QStringLiteral("0x22"));
    QCOMPARE(frames[2].value("to").toArray(), QJsonArray{6});
    QCOMPARE(frames[2].value("fields").toObject().value("text").toString(), QStringLiteral("欢迎收看"));
    QCOMPARE(frames[2].value("baud").toInt(), 115200);
    // The index follows the order of the -a arguments: 0 is device 5, which must have kept no
    // caption, and 1 is device 6.
    QCOMPARE(SimFinalState(lines, 0).value("caption").toObject().value("text").toString(), QString());
    const QJsonObject caption = SimFinalState(lines, 1).value("caption").toObject();
    QCOMPARE(caption.value("text").toString(), QStringLiteral("欢迎收看"));
    QCOMPARE(caption.value("size").toInt(), 1);
}

void CaptionsimLinkTest::baudCommandThenNewSpeed()
{
    SimProcess sim({"-a", "5"});
    QVERIFY(sim.ok());
    Link l(sim.pty());
    l.link.setBaudRate(115200);
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    // Argument 3 selects 9600, as the later frames and the final state confirm. The command itself
    // still travels at 115200.
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::BaudCommand(3)), 0);
    l.link.ClosePort();
    // The device now listens at 9600: at the old speed it stays silent.
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 301)), QStringLiteral("Err"));
    l.link.ClosePort();
    l.link.setBaudRate(9600);
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 301)), QStringLiteral("05"));
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ReadVersionCommand(0)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 200)), QStringLiteral("78"));
    l.link.ClosePort();

    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    // Four commands were written, but the probe sent at the old speed is not a frame. It appears
    // as one "deaf" line holding the probe's six bytes.
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].value("cmd").toString(), QStringLiteral("0x17"));
    QCOMPARE(frames[0].value("baud").toInt(), 115200);
    QCOMPARE(frames[1].value("baud").toInt(), 9600);
    const auto deaf = SimLinesOfType(lines, "deaf");
    QCOMPARE(deaf.size(), 1);
    QCOMPARE(deaf[0].value("baud").toInt(), 115200);
    QCOMPARE(deaf[0].value("length").toInt(), 6);
    QCOMPARE(SimFinalState(lines).value("baud").toInt(), 9600);
}

void CaptionsimLinkTest::speedNoDeviceKnowsIsTheLineBeingSetUp()
{
    SimProcess sim({"-a", "5"});
    QVERIFY(sim.ok());
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int fd = ::open(QFile::encodeName(sim.pty()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const auto setSpeed = [fd](speed_t speed) {
        // The current settings are read first and then made raw, so that the terminal neither
        // echoes nor rewrites the binary bytes. TCSANOW applies the speed at once, without waiting
        // for output.
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(fd, TCSANOW, &t) == 0;
    };
    // Returns the single answer byte, or a word naming the step that failed, so that a failed
    // comparison says what happened. Silence is declared after two seconds.
    const auto probe = [fd]() -> QByteArray {
        const QByteArray frame = devlink::ScanProbeCommand(5);
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
            return "write failed";
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return "silent";
        char byte = 0;
        return ::read(fd, &byte, 1) == 1 ? QByteArray(1, byte) : QByteArray("read failed");
    };
    QVERIFY(setSpeed(B115200));
    QCOMPARE(probe(), QByteArray(1, char(5)));
    // Bytes that wait while the line shows a speed no device knows (as it
    // does for a moment while a program sets it up) were sent at the speed
    // before: they are heard.
    QVERIFY(setSpeed(B50));
    QCOMPARE(probe(), QByteArray(1, char(5)));
    // A speed the devices know but do not listen at stays unheard.
    QVERIFY(setSpeed(B9600));
    QCOMPARE(probe(), QByteArray("silent"));
    ::close(fd);

    const auto lines = sim.finish();
    const auto frames = SimLinesOfType(lines, "frame");
    // The probe sent while the line showed 50 is logged at 115200, the speed the device was
    // listening at. Only the one at 9600 is "deaf".
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].value("baud").toInt(), 115200);
    const auto deaf = SimLinesOfType(lines, "deaf");
    QCOMPARE(deaf.size(), 1);
    QCOMPARE(deaf[0].value("baud").toInt(), 9600);
}

void CaptionsimLinkTest::captionInformationOverTcp()
{
    SimProcess sim({"-a", "7"});
    QVERIFY(sim.ok());
    Link l(sim.tcp());
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    // Left at its defaults, the destination names no address, and device 7 still takes the
    // caption.
    devlink::Destination all;
    const QByteArray codes = scrollCaption(QStringLiteral("中文字"));
    // Here the three parts go out as one write, so the device must also find their borders without
    // any pauses.
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScrollTextHeader(all, devlink::kScrollRefresh)
                                              + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ReadCaptionInfoCommand(7)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 3, 500)), QStringLiteral("000600"));
    // The six GBK bytes of the caption are followed by 39 more. As hex text that is 2 * 45 = 90
    // characters, so the caption fills the first 12 and the next byte starts at 12.
    const QString body = ReplyText(devlink::ReadReply(l.link, 6 + 39, 500));
    QCOMPARE(body.size(), 2 * (6 + 39));
    QCOMPARE(body.left(12), QString::fromLatin1(codes.toHex().toUpper()));
    QCOMPARE(body.mid(12, 2), QStringLiteral("1A"));   // scrolls without end
    QCOMPARE(l.link.ClosePort(), 0);
}

void CaptionsimLinkTest::fontBlocksUntilTheDeviceStops()
{
    // The erase takes 50 ms, well inside the 2000 ms the read allows, and the device acknowledges
    // two font blocks and then no more.
    SimProcess sim({"-a", "1", "--erase-ms", "50", "--fault", "stop-ack:2"});
    QVERIFY(sim.ok());
    Link l(sim.tcp());
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::EraseFontLibraryCommand()), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 2000)), QStringLiteral("55"));
    QStringList acks;
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(devlink::WriteBlocks(l.link, devlink::FontBlockHeader(quint8(k))), 0);
        // The header must have left the port before the block's data is queued behind it.
        l.link.WaitOutputDrained();
        QCOMPARE(devlink::WriteBlocks(l.link, QByteArray(devlink::kFontBlockSize, char(k + 1))), 0);
        acks << ReplyText(devlink::ReadReply(l.link, 1, 400));
    }
    QCOMPARE(acks, (QStringList{"55", "55", "Err"}));
    l.link.ClosePort();
    const auto lines = sim.finish();
    // The block without an acknowledgement is not stored, yet its frame was heard: one erase and
    // three blocks make four frames.
    QCOMPARE(SimFinalState(lines).value("fontBlocks").toInt(), 2);
    QCOMPARE(SimLinesOfType(lines, "frame").size(), 4);
}

void CaptionsimLinkTest::droppedTcpConnection()
{
    // The connection is dropped once more than eight bytes have come in. The six-byte probe stays
    // below that and is answered.
    SimProcess sim({"-a", "5", "--fault", "drop:8"});
    QVERIFY(sim.ok());
    Link l(sim.tcp());
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::ScanProbeCommand(5)), 0);
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 301)), QStringLiteral("05"));
    // The next frame passes the limit: the server side goes away.
    devlink::Destination all;
    // The result is left unchecked because a TCP write can succeed locally before the close is
    // noticed; the read that follows must meet it.
    devlink::WriteBlocks(l.link, devlink::CaptionsSwitchHeader(all, false));
    QCOMPARE(ReplyText(devlink::ReadReply(l.link, 1, 2000)), QStringLiteral("Err"));
    // The fault stays pending on the link until ClosePort, which hands it back as its result.
    QCOMPARE(l.link.pendingFault(), int(platform::FaultDisconnected));
    QCOMPARE(l.link.ClosePort(), int(platform::FaultDisconnected));
    QCOMPARE(l.link.faultText(platform::FaultDisconnected),
             QStringLiteral("串口COM1（%1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。").arg(sim.tcp()));
    const auto lines = sim.finish();
    QCOMPARE(SimLinesOfType(lines, "dropped").size(), 1);
}

QTEST_MAIN(CaptionsimLinkTest)
#include "test_captionsim_link.moc"
