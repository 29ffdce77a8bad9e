#pragma once
// Where a send goes: all devices, one address, or a queue of addresses.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace devlink {

struct Destination {
    quint8 address = 255;       // byte 2 of the frame
    QByteArray queueAddresses;  // one byte each, in address-book order
    quint8 queueCount() const { return quint8(queueAddresses.size()); }
};

// The three destination options, in their list order.
enum class DestinationOption { Broadcast = 0, OneAddress = 1, Queue = 2 };

// One row of the address book as the queue needs it.
struct QueueEntry {
    int address = 0;   // 0 to 254
    bool ticked = false;
};

// What the operator chose on the destination strip, as the operation
// resolves it when it sends.
struct DestinationChoice {
    DestinationOption option = DestinationOption::Broadcast;
    QString addressText;           // the address box
    QList<QueueEntry> entries;     // the address book, in its order
};

// Ticked entries as three-digit decimal groups run together ("001022255").
QString BuildQueueString(const QList<QueueEntry> &entries);

// The outcome of resolving: a destination, or the message that stops the send.
struct DestinationResult {
    std::optional<Destination> destination;
    QString message;   // empty when resolved
    QString title;     // the message box title
};

// Resolves the operator's choice.
DestinationResult ResolveDestination(const DestinationChoice &choice);

// The address box rule, checked on every change: nothing for an accepted text,
// otherwise the message to show (the box then goes back to "0").
std::optional<QString> CheckAddressText(const QString &text);

// The value of an accepted address box text, rounded to a whole number.
std::optional<int> AddressBoxValue(const QString &text);

// Operator texts.
inline const QString kQueueEmptyText = QStringLiteral(
    "你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！");
inline const QString kQueueTooLongText = QStringLiteral(
    "地址队列最多只能选择255个设备地址，请减少勾选的设备地址后再发送！");
inline const QString kAddressEmptyText = QStringLiteral(
    "你选择了“按指定地址”发送方式，但尚未填写设备地址！");
inline const QString kAddressNotNumberText = QStringLiteral("地址码必须为0-255的十进制数");
inline const QString kAddressTooLargeText = QStringLiteral("地址码不能大于255");
inline const QString kErrorTitle = QStringLiteral("错误");

} // namespace devlink
