// Writing the font library (51 blocks of 4096 bytes, each acknowledged) through
// the link to captionsim reading at wire speed on a pseudo-terminal at 115200
// baud, against the pure wire time of the same bytes.

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>

namespace {


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString simPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CAPTIONSIM_PATH);
    const bool overTcp = argc > 2 && qstrcmp(argv[2], "tcp") == 0;
    QProcess sim;
    sim.start(simPath, {"--headless", "--wire-speed", "--erase-ms", "0", "--idle-timeout", "30"});
    if (!sim.waitForStarted(10000))
        return 1;
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QJsonObject ready = QJsonDocument::fromJson(sim.readLine()).object();
    const QString port = overTcp ? QStringLiteral("tcp://") + ready.value("tcp").toString()
                                 : ready.value("pty").toString();
    sim.setStandardOutputFile(QProcess::nullDevice());

    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    devlink::DeviceLink link(factory, clock, [port](int) { return port; });
    link.setPortNumber(1);
    link.setBaudRate(115200);
    if (link.OpenPortIfClosed() != 0)
        return 1;
    const QByteArray block(devlink::kFontBlockSize, '\x3C');
    QElapsedTimer timer;
    timer.start();
    int acknowledged = 0;
    for (int k = 0; k < 51; ++k) {
        devlink::WriteBlocks(link, devlink::FontBlockHeader(quint8(k)));
        link.WaitOutputDrained();
        devlink::WriteBlocks(link, block);
        if (devlink::ReadReply(link, 1, 5500) == QByteArray("\x55"))
            ++acknowledged;
        else
            break;
        clock.pause(20);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    link.ClosePort();
    sim.terminate();
    sim.waitForFinished(5000);
    const double bytes = 51.0 * (5 + devlink::kFontBlockSize);
    const double wire = bytes * 10 / 115200;
    std::printf("font library over %s: %d of 51 blocks acknowledged in %.2f s; wire time %.2f s; ratio %.3f\n",
                overTcp ? "TCP" : "a pseudo-terminal", acknowledged, seconds, wire, seconds / wire);
    return acknowledged == 51 ? 0 : 1;
}
