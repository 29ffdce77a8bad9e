#pragma once
// "⒈ 修改设备地址": a base address 0 to 62 written into the single device on
// the line; its four channels take base x 4 + channel.

#include "operation/operation_context.h"

#include <QString>
#include <optional>

namespace devices {

inline constexpr int kHighestBaseAddress = 62;

// The entry box's rule, checked on every change: the address, or the message
// to show (the box then goes back to "0").
struct AddressEntryCheck {
    std::optional<int> address;
    QString message;
};
AddressEntryCheck CheckAddressEntry(const QString &text);

struct AddressWriteResult {
    bool written = false;
    int fault = 0;                 // a port fault, already shown
    // The main window's address box: the address as entered.
    std::optional<QString> addressBoxText;
};

// Asks whether only one device is connected; on Yes writes 5A 5B FF 11 00 a.
// entryText is the entry box's text (checked again; a text that does not
// pass sends nothing).
AddressWriteResult WriteDeviceAddress(operation::OperationContext &ctx, const QString &entryText);

// Operator texts.
inline const QString kAddressEntryLabel = QStringLiteral("输入十进制0-62地址码：");
inline const QString kWriteAddressButton = QStringLiteral("写入地址");
inline const QString kAddressNote = QStringLiteral(
    "注意: 这个操作将自动分配4路地址码，分别为：\r\n\r\n"
    "   （输入框的数值 X 4）+ 通道号（0~3）");
inline const QString kAddressNoteDesign = QStringLiteral("注意：这个操作将自动分配");
inline const QString kBaseTooLargeText = QStringLiteral("数值不能大于62");
inline const QString kBaseNotNumberText = QStringLiteral("数值必须为0-62的十进制数");
inline const QString kWriteAddressTitle = QStringLiteral("向设备写入地址码");
inline const QString kSingleDeviceQuestion = QStringLiteral(
    "向设备写入地址码时不能有多台设备连接\r\n\r\n确认只有单台设备连接吗？");

} // namespace devices
