#pragma once
// "⒌ 恢复出厂": every device on the line deletes its boot captions and/or
// moves to another baud rate. The baud command goes out once at each of the
// eight rates, so every device hears it at whatever rate it listens at.

#include "operation/operation_context.h"

#include <QString>
#include <optional>

namespace devices {

struct FactoryResetChoice {
    bool deleteBootCaptions = false;   // Check1(0)
    bool changeBaud = false;           // Check1(1)
    int baudIndex = 2;                 // Combo1: 0 = 1200 ... 7 = 115200
};

struct FactoryResetResult {
    bool done = false;                 // carried out: the view closes
    int fault = 0;                     // a port fault, already shown
    std::optional<int> baudIndex;      // the link's new rate, stored as "BTL"
    std::optional<QString> statusText; // the status label after a baud change
};

// Nothing ticked, or the warning answered No: nothing is sent and the view
// stays open.
FactoryResetResult FactoryReset(operation::OperationContext &ctx, const FactoryResetChoice &choice);

// " 4800BPS": the rate label beside the baud tick box.
QString RateLabelText(int baudIndex);

inline constexpr int kBaudStepPauseMs = 100;
inline constexpr int kBaudSettlePauseMs = 2000;
inline constexpr int kBeforeDeletePauseMs = 1000;
inline constexpr int kAfterDeletePauseMs = 50;

// Operator texts.
inline const QString kFactoryResetFrameTitle = QStringLiteral("请选择恢复出厂选项");
inline const QString kDeleteBootCaptionsItem = QStringLiteral("删除所有连接设备的开机字幕");
inline const QString kChangeBaudItem = QStringLiteral("修改所有连接设备的通信波特率为：");
inline const QString kNothingChosenText = QStringLiteral("还没有选择项，至少得选择一项！");
inline const QString kFactoryResetWarning = QStringLiteral(
    "警告：在这里修改波特率是针对字幕机的，如果通信使用无线数传模块或者  \r\n\r\n"
    "以太网串口服务器，就不能在这里选择修改字幕机波特率。否则可能导致通  \r\n\r\n"
    "信失效，并无法再使用这个功能修复。如果不慎出错，只能对字幕机\r\n\r\n"
    "逐一修改了！\r\n\r\n"
    "           确定吗？");
inline const QString kChangingText = QStringLiteral("正在修改…");
inline const QString kDeletingText = QStringLiteral("正在删除…");

} // namespace devices
