/*
 * Probes the queued addresses one by one over a single port session and sorts them into answering
 * and missing. ScanDevices fills a ScanResult, which ScanReportText later turns into the
 * operator's report without touching the port. An address enters one of the two lists only once
 * its probe has gone out and the wait for the reply is over, so their sizes together give the
 * number scanned, even after a stop or a fault.
 */
#include "devices/device_scan.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "operation/port_faults.h"
#include "platform/clock.h"

namespace devices {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Part of every report, also when every device answered.
const QStringList kChecklist = {
    QStringLiteral("如果错误请检查："),
    QStringLiteral("① RS485(RS232)通信连线是否连接好？"),
    QStringLiteral("② 通信端口及波特率是否设置正确？"),
    QStringLiteral("③ 各无线数传模块是否连接好？"),
    QStringLiteral("④ 各无线数传模块参数是否设置正确？"),
    QStringLiteral("⑤ 以太网转RS485(RS232)模块是否连接好？"),
    QStringLiteral("⑥ 以太网转RS485(RS232)模块参数是否设置正确？"),
    QStringLiteral("⑦ 或者重新扫描试试"),
    QStringLiteral("⑧ 其它没料到的问题 …，自己无法解决可联系供应商"),
};

} // namespace

ScanResult ScanDevices(operation::OperationContext &ctx, const devlink::Destination &queue,
                       const ScanProgress &progress)
{
    ScanResult result;
    result.queueSize = queue.queueCount();
    // An empty queue returns before the port is opened, with no fault set.
    if (queue.queueAddresses.isEmpty())
        return result;

    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()) {
        result.fault = session.fault();
        return result;
    }
    for (int i = 0; i < queue.queueAddresses.size(); ++i) {
        const quint8 q = quint8(queue.queueAddresses.at(i));
        // Asked before the write, so the address at which the operator stops lands in neither
        // list.
        if (progress && !progress(i, result.queueSize, q)) {
            result.stopped = true;
            break;
        }
        if (!session.write(devlink::ScanProbeCommand(q)))
            break;   // the session has shown the fault and closed the port
        const auto reply = devlink::ReadReply(session.link(), 1, kProbeReplyLimitMs);
        // Another value is a device at another address, or noise: not q.
        if (reply && *reply == QByteArray(1, char(q)))
            result.connected << q;
        else
            result.missing << q;
        // The pause follows silent addresses as well, so it adds to the reply limit for each of
        // them.
        ctx.clock.pause(kProbePauseMs);
    }
    session.close();
    result.fault = session.fault();
    return result;
}

QString ScanAddressList(const QList<quint8> &addresses)
{
    QString list;
    for (quint8 a : addresses)
        list += QStringLiteral("[%1]、").arg(a);
    return list;
}

QString ScanReportText(const ScanResult &result)
{
    QStringList lines;
    if (result.stopped) {
        // First, so that nobody takes the counts below for the whole queue.
        lines << QStringLiteral("扫描已中止：共%1个地址，已扫描%2个。")
                     .arg(result.queueSize)
                     .arg(result.probed());
    }
    // This counts probed addresses, not queued ones: stopped after 3 of 10, the first line names
    // 10 and 3, and this one says 3.
    lines << QStringLiteral("您共选择了%1个设备").arg(result.probed())
          << QStringLiteral("已连接设备：%1个").arg(result.connected.size())
          << QStringLiteral("未连接设备：%1个").arg(result.missing.size())
          << QString()
          << QStringLiteral("已连接设备地址码包括：") + ScanAddressList(result.connected)
          << QString()
          << QStringLiteral("未连接设备地址码包括：") + ScanAddressList(result.missing)
          << QString()
          << kChecklist;
    // join() puts line ends only between the lines; the last one gets its own here.
    return lines.join(kCrLf) + kCrLf;
}

QString ScanProgressText(int index, int total, quint8 address)
{
    return QStringLiteral("正在扫描地址 %1（第%2个，共%3个）…").arg(address).arg(index + 1).arg(total);
}

} // namespace devices
