#pragma once
// How the devices scroll text: repetitions, position, brightness, the
// background bar, speed, offset and the pause between cycles. Sent with 0x20
// and kept in GDCS.txt as 22 hex digits.

#include "link/destination.h"
#include "operation/operation_context.h"

#include <QString>
#include <QStringList>
#include <array>

namespace shell {
class SettingsStore;
}

namespace captions {

// The lists of the scroll parameters panel (Combo7 0 to 8), in record order.
enum ScrollList : int {
    Repetitions = 0,
    Brightness,
    BarEffect,
    BarAbove,
    BarBelow,
    Speed,
    HorizontalOffset,
    Video,        // filled and stored, never shown or sent
    VideoCycle,   // filled and stored, never shown or sent
};
inline constexpr int kScrollListCount = 9;
using ScrollListIndices = std::array<int, kScrollListCount>;

QStringList ScrollListItems(int list);
// The list's label; empty for the cycle list, which has none.
QString ScrollListLabel(int list);
// What the lists show when nothing is stored.
ScrollListIndices DefaultScrollListIndices();

struct ScrollPanelValues {
    ScrollListIndices lists = DefaultScrollListIndices();
    QString verticalPosition = QStringLiteral("555");   // Text16
    QString pauseSeconds = QStringLiteral("30");        // Text17
    bool save = true;                                   // Check6
    bool operator==(const ScrollPanelValues &) const = default;
};

inline const QString kScrollParametersFile = QStringLiteral("GDCS.txt");

// The 22 upper-case hex digits of the record.
QString FormatScrollParametersRecord(const ScrollListIndices &lists, int verticalPosition);
// The record read over `current`: a byte that is missing, not hexadecimal or
// outside its list gives that list's default; an unusable vertical position
// leaves the box as it is. The two boxes not in the record keep their text.
ScrollPanelValues ReadScrollParametersRecord(const QString &digits, ScrollPanelValues current);
// Opening the panel: the file's values, or the default lists when there is no file.
ScrollPanelValues LoadScrollParameters(const settings::SettingsStore &store, ScrollPanelValues current);

// "设置": checks the boxes, resolves the destination, stores the record when
// "保存" is ticked, and sends 0x20. True when the parameters went out.
bool SendScrollParameters(operation::OperationContext &ctx, const ScrollPanelValues &values,
                          const devlink::DestinationChoice &choice);

inline const QString kScrollVerticalEmptyText = QStringLiteral("滚动垂直位置的参数不能为空");
inline const QString kScrollVerticalNegativeText = QStringLiteral("滚动垂直位置不能为负数");
inline const QString kPauseEmptyText = QStringLiteral("循环间歇时间的参数不能为空");

} // namespace captions
