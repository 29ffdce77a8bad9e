#pragma once
// The power-on scrolling message composed in its own editor: stored on the
// devices with 0x80 and noted in the slot record file ZhKj16.TXT.

#include "link/destination.h"
#include "operation/operation_context.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace shell {
class SettingsStore;
}

namespace captions {

inline constexpr int kSlotCount = 16;
inline const QString kSlotFile = QStringLiteral("ZhKj16.TXT");
inline const QString kNoRecordText = QStringLiteral("计算机无信息记录(设备端未知)");

// "[01]:" ... "[09]:", "[10]:" ... "[16]:".
QString SlotLabel(int slot);
// What a slot line records of a stored message: its first characters on one
// line, so the file says which message the devices hold.
QString SlotRecordText(const QString &message);
inline constexpr int kSlotRecordLength = 30;

// The slot file's text with slot s (1 to 16) set to record. Without a file,
// 16 lines with the other slots marked as unknown; with one, its lines stay
// as they are (all of them, also beyond 16), and a slot beyond its last line
// is not recorded.
QString BuildSlotFile(const std::optional<QStringList> &existingLines, int slot,
                      const QString &record);
bool RecordSlot(const settings::SettingsStore &store, int slot, const QString &record);

// "保存为开机滚动": 0x80 with the output drained after every block, then the
// slot record. No prompt is shown. True when the message went out.
bool StoreBootScroll(operation::OperationContext &ctx, const QString &text, quint8 fontCode, int slot,
                     const devlink::DestinationChoice &choice);

} // namespace captions
