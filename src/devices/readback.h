#pragma once
// "⒋ 读出设备2路参数": finds the baud rate, address and version of both
// channels of the single device on the line by asking at each of the eight
// rates in turn.

#include "operation/operation_context.h"

#include <QString>
#include <functional>
#include <optional>

namespace devices {

inline constexpr int kReadbackReplyLimitMs = 200;
inline constexpr int kReadbackChannels = 2;

// Called before the questions at each rate with the channel (0 or 1) and the
// baud index (0 = 1200 ... 7 = 115200). Returns false when the operator asked
// to stop: nothing more is sent.
using ReadbackProgress = std::function<bool(int channel, int baudIndex)>;

struct ChannelReadback {
    bool found = false;
    bool stopped = false;
    int baudIndex = -1;
    int fault = 0;              // a port fault, already shown
    bool addressAnswered = false;
    quint8 address = 0;         // the last address a rate gave
    quint8 version = 0;
    QString text;               // the part after "第n路："
};

// One channel: every rate from 1200 up until one answers both questions.
// Found: the link stays at that rate, stored as "BTL". Not found (or stopped):
// the link's rate is put back.
ChannelReadback ReadChannel(operation::OperationContext &ctx, int channel,
                            const ReadbackProgress &progress = {});

struct ReadbackResult {
    bool ran = false;                  // confirmed and asked
    bool stopped = false;
    int fault = 0;                     // a port fault, already shown
    QString report;                    // shown in a message box already
    // The main window's address box: the last address a channel gave.
    std::optional<QString> addressBoxText;
    // The status label after a rate was found.
    std::optional<QString> statusText;
};

// The whole menu item. portListClosed: the port list stands on "关闭".
// The report goes to the operator in a message box.
ReadbackResult ParameterReadback(operation::OperationContext &ctx, bool portListClosed,
                                 const ReadbackProgress &progress = {});
// The same without the report's message box, for callers that show the
// report themselves.
ReadbackResult ReadBothChannels(operation::OperationContext &ctx, bool portListClosed,
                                const ReadbackProgress &progress = {});

// "05", "034", "120".
QString VersionText(quint8 version);

// What the progress shows while a rate is tried.
QString ReadbackProgressText(int channel, int baudIndex);

// Operator texts.
inline const QString kNoPortText = QStringLiteral("还没选择串口！");
inline const QString kReadbackQuestion = QStringLiteral(
    "这个操作将读出设备的波特率、地址码，不能有多台设备连接\r\n\r\n"
    "                         确认只有单台设备连接吗？");
inline const QString kReadingOutText = QStringLiteral("正在读出…");
inline const QString kChannelFailedText =
    QStringLiteral("通信错误，请检查通信端口及连接线等是否正确，或设备有故障");
inline const QString kReadbackStoppedText = QStringLiteral("读出已中止，以下各路未读出。");
inline const QString kStopReadbackText = QStringLiteral("停止读出");

} // namespace devices
