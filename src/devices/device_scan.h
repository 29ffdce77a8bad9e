#pragma once
// "扫描连接的设备": probes every address of the queue, one after the other,
// and reports which answered with their own address and which did not.

#include "link/destination.h"
#include "operation/operation_context.h"

#include <QList>
#include <QString>
#include <functional>

namespace devices {

inline constexpr int kProbeReplyLimitMs = 301;
inline constexpr int kProbePauseMs = 51;

struct ScanResult {
    int queueSize = 0;            // addresses the operator ticked
    QList<quint8> connected;      // in probing order
    QList<quint8> missing;        // silent, or answered another value
    bool stopped = false;         // the operator stopped it before the end
    int fault = 0;                // a port fault, already shown; no report then

    int probed() const { return int(connected.size() + missing.size()); }
};

// Called before each probe with the probe's place in the queue (from 0), the
// queue's length and the address. Returns false when the operator asked to
// stop: no further probe goes out.
using ScanProgress = std::function<bool(int index, int total, quint8 address)>;

// Opens the port, probes each queue address (0x16, one byte back within
// 301 ms, 51 ms pause), closes the port. A port fault is shown and ends the
// scan.
ScanResult ScanDevices(operation::OperationContext &ctx, const devlink::Destination &queue,
                       const ScanProgress &progress = {});

// "[3]、[12]、"
QString ScanAddressList(const QList<quint8> &addresses);

// The report for the text window, every line ended by CR LF.
QString ScanReportText(const ScanResult &result);

// The progress line while the scan runs; index counts from 0.
QString ScanProgressText(int index, int total, quint8 address);

inline const QString kScanWindowTitle = QStringLiteral("扫描连接的设备");
inline const QString kScanStopText = QStringLiteral("停止扫描");

} // namespace devices
