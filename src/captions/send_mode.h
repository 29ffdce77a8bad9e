#pragma once
// The four send modes of the caption panel: scrolling or static text, each
// with the devices' large or small built-in font.

#include <QString>
#include <QStringList>

namespace captions {

enum SendMode : int { ScrollLarge = 0, ScrollSmall = 1, StaticLarge = 2, StaticSmall = 3 };
inline constexpr int kSendModeCount = 4;

inline bool IsValidMode(int mode) { return mode >= 0 && mode < kSendModeCount; }
inline bool IsScrollMode(int mode) { return mode == ScrollLarge || mode == ScrollSmall; }
inline bool IsStaticMode(int mode) { return mode == StaticLarge || mode == StaticSmall; }
// 0 large, 1 small.
inline quint8 FontCodeOf(int mode) { return quint8(IsScrollMode(mode) ? mode : mode - 2); }

// The items of the send-mode list, index = mode.
inline QStringList SendModeItems()
{
    return {QStringLiteral("滚动—大号字"), QStringLiteral("滚动—小号字"),
            QStringLiteral("静止—大号字"), QStringLiteral("静止—小号字")};
}

} // namespace captions
