#pragma once
// The switch commands of the other-functions menu and the top row: display
// functions, the boot display set, captions off and on, restart, the video
// background or outline choice and the diagnostic readout. None of them but
// the readout has a reply.

#include "devices/display_sets.h"
#include "link/destination.h"
#include "operation/operation_context.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace devices {

// The display functions of the menu's items, by what they do.
enum DisplayFunction : quint8 {
    CancelScrollPause = 8,      // "⒒ 取消间歇滚动"
    ScrollAndPauseOff = 9,      // "⒙ 关滚动及其间歇功能"
    ScrollAndPauseOn = 10,      // "⒓ 恢复间歇滚动", "⒚ 开滚动及其间歇功能"
    StaticCaptionOff = 12,      // "⒔ 关闭静止字幕"
    StaticCaptionOn = 13,       // "⒕ 打开静止字幕"
    ScrollOn = 16,              // "⒖ 打开滚动"
    ScrollWithoutEnd = 17,      // "⒛ 不停滚动"
};
bool IsDisplayFunction(int function);

// The outcome of a switch: nothing went out because the destination could
// not be resolved (its message shown), it went out, or a port fault stopped
// it (shown).
enum class SwitchOutcome { NotSent, Sent, PortFault };

// 5A 5B D 13 00 f N + queue, one write.
SwitchOutcome SendDisplayFunction(operation::OperationContext &ctx,
                                  const devlink::DestinationChoice &choice, quint8 function);
// 5A 5B D 19 p N, then the queue, drained.
SwitchOutcome SendCaptionsSwitch(operation::OperationContext &ctx,
                                 const devlink::DestinationChoice &choice, bool on);
// 5A 5B D 15 05 N, drained, then the queue, drained.
SwitchOutcome RestartDevices(operation::OperationContext &ctx,
                             const devlink::DestinationChoice &choice);

// The display set of an entry of DisplaySetItems (Combo20).
struct BootDisplaySet {
    bool save = false;
    quint8 set = 0;   // 0 all off, 1 scrolling only, 2 static only, 3 all on
};
// The set an entry sends; nothing for "取消退出" and indices off the list.
std::optional<BootDisplaySet> BootDisplayForIndex(int index);
// 5A 5B D 13 v s N, then the queue.
SwitchOutcome SendBootDisplaySet(operation::OperationContext &ctx,
                                 const devlink::DestinationChoice &choice, BootDisplaySet set);

// Combo28: external video, internal colour screens, outline off and on.
QStringList VideoBackgroundItems();
// 5A 5B FF 14 k, drained. False on a port fault (shown).
bool SendVideoBackground(operation::OperationContext &ctx, quint8 choice);

// 5A 5B FF 89 s, then the reply of its length within 250 ms each; the port
// is closed at once. The reply as hex text, or "Err" when it did not come
// whole (a port fault is shown as well).
inline constexpr int kDiagnosticReplyLimitMs = 250;
inline constexpr int kDiagnosticSelectorCount = 5;
QString ReadDiagnostic(operation::OperationContext &ctx, quint8 selector);
inline const QString kDiagnosticFailedText = QStringLiteral("Err");

} // namespace devices

namespace devices {

// The two questions before the baud change, both answered "No" by default.
inline const QString kBaudChangeWarningText = QStringLiteral(
    "警告：修改波特率操作只能在有线通信的情况下进行，使用无线数传模块时，修改波特率会导致通信暂时失效。\r\n"
    "因为这个操作只修改字幕机的通信波特率，而无线数传模块的波特率并没改变，这样字幕机的通信波特率与\r\n"
    "无线数传模块的波特率不一致，将导致通信失效，除非之后重新逐一设置修改无线数传模块的波特率\r\n\r\n"
    "您确定要修改吗？");
inline const QString kBaudChangeLastChanceText = QStringLiteral("最后一次确定，真的要修改吗？");

} // namespace devices
