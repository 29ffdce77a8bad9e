// traffic_loop <folder> <first>: writes traffic log lines through the
// program's log into folder (small files, so that they rotate often), line
// first, first + 1, ... until it is killed. Line n is the probe of address
// n % 255, stamped n milliseconds after 2026-12-15 21:00. Prints "writing"
// once the first line is out.

#include "link/command_frame.h"
#include "link/traffic_log.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: traffic_loop <folder> <first>\n", stderr);
        return 2;
    }
    devlink::TrafficLog log;
    if (!log.openFile(args.at(1), 8192, 3)) {
        std::fputs("cannot open the log\n", stderr);
        return 1;
    }
    const QDateTime base(QDate(2026, 12, 15), QTime(21, 0));
    qint64 n = args.at(2).toLongLong();
    log.setTimeSource([&n, &base] { return base.addMSecs(n); });
    for (bool first = true;; first = false, ++n) {
        log.written(devlink::ScanProbeCommand(quint8(n % 255)), 0);
        if (first) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }
}
