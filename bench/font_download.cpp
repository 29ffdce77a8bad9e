// The font library download (erase, then 51 blocks of 4096 bytes, each
// acknowledged) through the operation and the link to captionsim reading at
// wire speed on a pseudo-terminal (or its TCP port) at 115200 baud, against
// the pure wire time of the same bytes plus the pauses the devices need.

#include "devices/font_library.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include "bench_support.h"
#include "ratio_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString simPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CAPTIONSIM_PATH);
    // The transport is the second argument, so choosing TCP means giving the simulator path as
    // well.
    const bool overTcp = argc > 2 && qstrcmp(argv[2], "tcp") == 0;
    const int eraseMs = 500;
    QProcess sim;
    sim.start(simPath, {"--headless", "--wire-speed", "--erase-ms", QString::number(eraseMs), "--idle-timeout", "60"});
    if (!sim.waitForStarted(10000))
        return 1;
    // Waits until a whole line has arrived, because parsing part of the ready line would lose the
    // port. The loop also ends when 10 s pass without new output or the process exits.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QJsonObject ready = QJsonDocument::fromJson(sim.readLine()).object();
    const QString port = overTcp ? QStringLiteral("tcp://") + ready.value("tcp").toString()
                                 : ready.value("pty").toString();
    sim.setStandardOutputFile(QProcess::nullDevice());

    platform::SystemClock clock;
    devlink::SystemPortFactory factory(&clock);
    // The link asks for a port by number; this resolver ignores the number and returns the
    // simulator's port, so the 1 set below is only a placeholder.
    devlink::DeviceLink link(factory, clock, [port](int) { return port; });
    link.setPortNumber(1);
    // Must stay equal to the rate used for the wire time below, or the ratios mean nothing.
    link.setBaudRate(115200);
    bench::PrintingDialogs dialogs;
    bench::NoPrompts prompts;
    QTemporaryDir dir;
    settings::SettingsStore settings(dir.path());
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};

    const QByteArray library(devices::kFontLibraryBytes, '\x3C');
    QElapsedTimer timer;
    timer.start();
    // The erase is timed on its own because its length is set by eraseMs, not by the line; the
    // restart below keeps it out of the block time.
    const bool erased = devices::SendErase(ctx).outcome == devices::FontOutcome::Done;
    const double eraseSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    int acknowledged = 0;
    const devices::FontResult result =
        devices::SendFontBlocks(ctx, library, [&](const devices::FontProgressState &state) {
            // Keeps the last block reported, so a transfer that stops early still shows how far it
            // got.
            acknowledged = state.block;
            return true;
        });
    // A finished transfer counts as all blocks, whatever number the last progress report carried.
    if (result.outcome == devices::FontOutcome::Done)
        acknowledged = devices::kFontBlocks;
    const double seconds = timer.nsecsElapsed() / 1e9;
    sim.terminate();
    sim.waitForFinished(5000);

    // 10 bits a byte: the frames out, one acknowledgement byte back per
    // block, and the 20 ms the devices get after each acknowledgement.
    const double bits = 10.0 * devices::kFontBlocks * (5 + devlink::kFontBlockSize + 1);
    // Each block costs 5 + 4096 + 1 = 4102 bytes, so 51 blocks are 2092020 bits, about 18.16 s at
    // 115200 baud.
    const double wire = bits / 115200;
    // The pauses add 51 x 20 ms = 1.02 s, about 19.18 s in all.
    const double needed = wire + devices::kFontBlocks * devices::kAfterBlockPauseMs / 1000.0;
    std::printf("font library over %s: erase %s in %.2f s (device erases for %.2f s)\n",
                overTcp ? "TCP" : "a pseudo-terminal", erased ? "acknowledged" : "FAILED", eraseSeconds,
                eraseMs / 1000.0);
    std::printf("  %d of 51 blocks acknowledged in %.2f s; wire time %.2f s, with the devices' pauses %.2f s\n",
                acknowledged, seconds, wire, needed);
    // A ratio of 1 means no time lost beyond the reference. A transfer of 20 s would give about
    // 1.101 against the wire alone and 1.043 with the pauses included.
    std::printf("  ratio to wire time %.3f; ratio to wire time and pauses %.3f\n", seconds / wire, seconds / needed);
    bench::PrintRatio("font_library", seconds / needed,
                      overTcp ? "font library blocks through captionsim over TCP at wire speed / wire time and the "
                                "devices' pauses"
                              : "font library blocks through captionsim at wire speed / wire time and the devices' "
                                "pauses");
    // The exit code reflects only the erase and the block count; a slow transfer still succeeds
    // and shows only in the printed ratios.
    return erased && acknowledged == devices::kFontBlocks ? 0 : 1;
}
