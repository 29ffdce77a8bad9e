// The link through a real pseudo-terminal: the test plays the device on the
// master side while the program's link opens the slave like a serial port.

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "platform/clock.h"
#include "support/fakes.h"
#include "support/pty.h"

#include <QElapsedTimer>
#include <QtTest>


using namespace testing;


class PtyLinkTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameOfSeveralBlocksArrivesIntact();
    void oneByteReplyIsRead();
    void silentDeviceGivesErr();
    void vanishingDeviceEndsOperationClearly();
    void deviceVanishingMidOperationIsDisconnected_data();
    void deviceVanishingMidOperationIsDisconnected();
    void secondOpenIsReportedBusy();

private:
    std::unique_ptr<Pty> pty_;
    platform::SystemClock clock_;
    devlink::SystemPortFactory factory_;
    // Declared last and so destroyed first, before the factory and the clock that were handed to
    // it.
    std::unique_ptr<devlink::DeviceLink> link_;
};

void PtyLinkTest::init()
{
    pty_ = std::make_unique<Pty>();
    // A failed check in init makes Qt Test skip the test function, so no test runs without a
    // terminal.
    QVERIFY(!pty_->slavePath.isEmpty());
    const QString path = pty_->slavePath;
    // The lambda ignores the port number, so whichever port is chosen leads to this slave. It
    // holds its own copy of the path and does not reach into pty_.
    link_ = std::make_unique<devlink::DeviceLink>(factory_, clock_, [path](int) { return path; });
    link_->setBaudRate(115200);
}

void PtyLinkTest::cleanup()
{
    // After a failed check the link may still have the slave open, so it goes before the terminal
    // does.
    link_.reset();
    pty_.reset();
}

void PtyLinkTest::frameOfSeveralBlocksArrivesIntact()
{
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    QByteArray codes;
    // The codes run from A1 to FA and start again after 90. All have the high bit set, so a line
    // that passed only seven bits would show.
    for (int i = 0; i < 300; ++i)
        codes.append(char(0xA1 + i % 90));
    const QByteArray header = devlink::ScrollTextHeader(devlink::Destination{37, {}}, devlink::kScrollRefresh);
    QCOMPARE(devlink::WriteBlocks(*link_, header), 0);
    // 300 is 0x012C and goes out high byte first, hence the 00 01 2C expected below.
    QCOMPARE(devlink::WriteBlocks(*link_, devlink::ScrollTextSizeBlock(0, 300)), 0);
    QCOMPARE(devlink::WriteBlocks(*link_, codes), 0);
    QCOMPARE(link_->ClosePort(), 0);   // waits for the output to leave first
    const QByteArray expected = header + hex("00 01 2C") + codes;
    // The test reads only after the close, so the terminal has to hold the whole frame until then:
    // 6 + 3 + 300 = 309 bytes.
    QCOMPARE(pty_->read(expected.size()), expected);
}

void PtyLinkTest::oneByteReplyIsRead()
{
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    QCOMPARE(devlink::WriteBlocks(*link_, devlink::ReadAddressCommand(0)), 0);
    // Taking the command off the line first proves that it arrived before the device answers.
    QCOMPARE(pty_->read(6), hex("5A 5B FF 12 00 00"));
    // The reply is sent before the link starts to read, so it must survive waiting in the input
    // buffer.
    QVERIFY(pty_->send(hex("05")));
    QCOMPARE(ReplyText(devlink::ReadReply(*link_, 1, 200)), QStringLiteral("05"));
    link_->ClosePort();
}

void PtyLinkTest::silentDeviceGivesErr()
{
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    QElapsedTimer t;
    t.start();
    QCOMPARE(ReplyText(devlink::ReadReply(*link_, 1, 200)), QStringLiteral("Err"));
    QVERIFY(t.elapsed() >= 200);
    // A reply that never came is not a port fault: the close still returns 0.
    QCOMPARE(link_->ClosePort(), 0);
}

void PtyLinkTest::vanishingDeviceEndsOperationClearly()
{
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    pty_->closeMaster();
    // Whatever the operation does next ends quickly with a fault, not a hang.
    QElapsedTimer t;
    t.start();
    int fault = 0;
    // A write may still be accepted after the master has gone, so up to 20 blocks are tried,
    // stopping at the first fault. The read below runs whether or not one was met.
    for (int i = 0; i < 20 && fault == 0; ++i)
        fault = devlink::WriteBlocks(*link_, QByteArray(256, 'x'));
    const QString reply = ReplyText(devlink::ReadReply(*link_, 1, 2000));
    QCOMPARE(reply, QStringLiteral("Err"));
    const int closeFault = link_->ClosePort();
    // The limit covers the writes, the reply wait of up to 2000 ms and the close together.
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    // The close reports what the operation met, in the clear words.
    QCOMPARE(closeFault, int(platform::FaultDisconnected));
    QVERIFY2(link_->faultText(closeFault).contains(QStringLiteral("已断开连接")),
             qPrintable(link_->faultText(closeFault)));
    QVERIFY(!link_->isOpen());
}

void PtyLinkTest::deviceVanishingMidOperationIsDisconnected_data()
{
    QTest::addColumn<bool>("awaitingReply");   // otherwise still writing the frame
    QTest::newRow("awaiting the reply") << true;
    QTest::newRow("between the blocks of a frame") << false;
}

void PtyLinkTest::deviceVanishingMidOperationIsDisconnected()
{
    QFETCH(bool, awaitingReply);
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    const QByteArray command = devlink::ReadAddressCommand(0);
    QCOMPARE(devlink::WriteBlocks(*link_, command), 0);
    // The command is read in full before the master closes, so the exchange was healthy until then
    // and nothing of it is left on the line.
    QCOMPARE(pty_->read(command.size()), command);
    pty_->closeMaster();

    int fault = 0;
    if (awaitingReply) {
        QVERIFY(!devlink::ReadReply(*link_, 1, 2000));
        // An empty reply alone does not tell silence from a lost port; the pending fault does.
        // Asking for it does not clear it, as the close below must return it again.
        fault = link_->pendingFault();
    } else {
        for (int i = 0; i < 20 && fault == 0; ++i)
            fault = devlink::WriteBlocks(*link_, QByteArray(256, 'x'));
    }
    QCOMPARE(fault, int(platform::FaultDisconnected));
    QCOMPARE(link_->ClosePort(), int(platform::FaultDisconnected));
    // COM1 is the link's port number when none is set, and the path after it is the one the lambda
    // gave.
    QCOMPARE(link_->faultText(fault),
             QStringLiteral("串口COM1（%1）已断开连接，本次操作已中止。请检查串口线或转换器后重试。")
                 .arg(pty_->slavePath));
}

void PtyLinkTest::secondOpenIsReportedBusy()
{
    QCOMPARE(link_->OpenPortIfClosed(), 0);
    const QString path = pty_->slavePath;
    // The second link shares the slave path but gets another port number, so the clash is over the
    // device itself, while the message names the number of the link that was refused.
    devlink::DeviceLink other(factory_, clock_, [path](int) { return path; });
    other.setPortNumber(3);
    QCOMPARE(other.OpenPortIfClosed(0), int(platform::FaultPortInUse));
    QCOMPARE(other.faultText(platform::FaultPortInUse), QStringLiteral("串口COM3已被其它程序占用"));
    link_->ClosePort();
    // The same link object opens now, so the refused attempt left nothing behind that blocks a
    // retry.
    QCOMPARE(other.OpenPortIfClosed(0), 0);   // free again
    other.ClosePort();
}

QTEST_GUILESS_MAIN(PtyLinkTest)
#include "test_pty_link.moc"
