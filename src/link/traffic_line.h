#pragma once
// One line of the traffic log: what went on the line or came back, as the
// operator reads it when something went wrong at a site.
//
//   2026-12-15 21:11:41.123 | COM1（/dev/ttyUSB0） | 115200 | 发送 | 0x16 扫描设备 | 地址 5 | 6 字节 | 5A 5B 05 16 01 02 | 已发送
//
// Fields are separated by " | ": time to the millisecond, the port item with
// the system port, the rate, the direction, the command code and name, the
// destination (the queue after the address), the full length, the bytes in
// hex (the first kTrafficHexShown of them, then "…"), the outcome.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace devlink {

enum class TrafficDirection { Sent, Received, Port };

struct TrafficRecord {
    QDateTime time;
    QString port;          // "COM1（/dev/ttyUSB0）"
    int baud = 0;
    TrafficDirection direction = TrafficDirection::Sent;
    QString command;       // "0x22 滚动字幕刷新"; "-" when there is none
    QString destination;   // "地址 255，队列 3 10 200"; "-" when there is none
    QByteArray bytes;
    QString outcome;
};

// Enough for every header with a full queue's start and the first characters
// of a caption; a font block or a long caption is cut, its length still told.
inline constexpr int kTrafficHexShown = 256;

QString FormatTrafficLine(const TrafficRecord &record);

// What a frame is: "0x22 滚动字幕刷新" and "地址 255，队列 3 10 200", read
// from the frame's own bytes (as much of it as there is).
struct FrameLabel {
    QString command;
    QString destination;
};
FrameLabel LabelFrame(const QByteArray &frame);

// Every command name a line can carry, in code order, for a filter's list.
QStringList TrafficCommandNames();

// The fields a viewer filters by, read back from a line; nothing for a line
// that is not one (a torn line, text from elsewhere).
struct TrafficLineFields {
    QString command;        // the name without its code: "滚动字幕刷新"
    QList<int> addresses;   // the address, then the queue
};
std::optional<TrafficLineFields> ParseTrafficLine(const QString &line);

// Outcomes.
inline const QString kTrafficSentText = QStringLiteral("已发送");
inline const QString kTrafficUnfinishedText = QStringLiteral("已发送（帧不完整）");
inline const QString kTrafficAnsweredText = QStringLiteral("收到应答");
inline const QString kTrafficSilentText = QStringLiteral("%1 毫秒内无应答");
inline const QString kTrafficWrongLengthText = QStringLiteral("应答长度不符（应为 %1 字节）");
inline const QString kTrafficIncompleteText = QStringLiteral("应答不完整（应为 %1 字节）");
inline const QString kTrafficAcknowledgedText = QStringLiteral("收到 %1 个应答");
inline const QString kTrafficNotAcknowledgementText = QStringLiteral("应答有误（应为一个或多个 55）");
inline const QString kTrafficStoppedText = QStringLiteral("已停止等待");
inline const QString kTrafficPortFaultText = QStringLiteral("串口故障：%1");
inline const QString kTrafficUnknownName = QStringLiteral("未知数据");

} // namespace devlink
