#pragma once
// The lists of the picture panels whose items are made at start-up: the
// font lists, the extra height and the vertical shift of the logo text.

#include <QString>
#include <QStringList>

namespace pictures {

// The font names as the font lists show them, in three passes: names whose
// first character sorts after "~" (Chinese and other scripts), then the
// other names not starting with "@", then the "@" names (vertical-writing
// variants). Within a pass the given order stays.
QStringList FontListItems(const QStringList &installed);

// The index of a stored font name in the list, or 0 when it is not
// installed (a folder from another machine), so nothing fails.
int FontIndexOr0(const QStringList &items, const QString &name);

// "原形", then "+1" to "+60": 61 items, index = extra height in pixels.
QStringList HeightItems();

// "上移60" ... "上移1", "原形", "下移1" ... "下移60": 121 items; index 60 is
// "原形", so index - 60 is the shift step.
QStringList VerticalShiftItems();
inline constexpr int kNoShiftIndex = 60;

// The lists of the picture-text message panel, 41 items each with "原形" at
// index 20, so index - 20 is the value in pixels:
// "上移20" ... "上移1", "原形", "下移1" ... "下移20" (vertical offset);
QStringList MessageOffsetItems();
// "缩小20" ... "缩小1", "原形", "放大1" ... "放大20" (zoom).
QStringList MessageZoomItems();
inline constexpr int kMessageNoChangeIndex = 20;
// "大号", "小号" and the slots "1" to "30".
QStringList MessageSizeItems();
QStringList MessageSlotItems();

} // namespace pictures
