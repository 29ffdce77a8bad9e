#pragma once
// The display parameters of the static logo panel that go with every static
// picture: where it shows, its colour byte, how long, and the grey adjust
// that moves the darkness threshold. The change checks of their boxes and
// the values a send takes from them.

#include "link/command_frame.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pictures {

// Combo27: four brightness steps, then six yellow presets.
QStringList BrightnessItems();
// Combo13: background 0 to 16.
QStringList BackgroundItems();

inline constexpr int kDefaultBrightness = 1;    // "⒉字符较亮"
inline constexpr int kDefaultBackground = 16;   // "⒘无背景全透明"
inline const QString kDefaultHorizontalOffset = QStringLiteral("8");
inline const QString kDefaultVerticalPosition = QStringLiteral("150");
inline const QString kDefaultGreyAdjust = QStringLiteral("50");
inline const QString kDefaultDisplaySeconds = QStringLiteral("0");

// 32 x brightness + background for the first four entries; a fixed byte for
// a yellow preset, whatever the background. Nothing for an index off the lists.
std::optional<quint8> StaticColourByte(int brightnessIndex, int backgroundIndex);

// A box's text refused by its change check: the message (error icon, title
// "错误") and the text the box gets instead.
struct BoxRefusal {
    QString message;
    QString resetText;
    bool operator==(const BoxRefusal &) const = default;
};

// Change checks; an empty box always passes.
std::optional<BoxRefusal> CheckVerticalPosition(const QString &text);    // Text9
std::optional<BoxRefusal> CheckDisplaySeconds(const QString &text);      // Text15
// Text23. Lets a sign through on its own so that the operator can type it
// before the digits.
std::optional<BoxRefusal> CheckGreyAdjust(const QString &text);

// What the panel holds when a static picture or text goes out.
struct DisplayParameterTexts {
    QString horizontalOffset = kDefaultHorizontalOffset;   // Text22
    QString verticalPosition = kDefaultVerticalPosition;   // Text9
    int brightness = kDefaultBrightness;                   // Combo27 index
    int background = kDefaultBackground;                   // Combo13 index
    QString greyAdjust = kDefaultGreyAdjust;               // Text23
    QString displaySeconds = kDefaultDisplaySeconds;       // Text15
};

struct DisplayParameters {
    devlink::StaticPlacement placement;
    quint16 displaySeconds = 0;
    int greyAdjust = 0;
};

// The values to send, or the message (error icon, title "错误") of the first
// box that cannot be sent. The change checks let through what cannot go out
// as it is: an empty or negative position, a lone sign in the grey adjust
// (taken as 0), and the offset has no check of its own.
struct DisplayParametersResult {
    std::optional<DisplayParameters> parameters;
    QString message;
};
DisplayParametersResult ReadDisplayParameters(const DisplayParameterTexts &texts);

// The grey adjust a send takes from Text23 (0 for an empty box or a lone
// sign); nothing when the box holds what cannot be sent.
std::optional<int> GreyAdjustValue(const QString &text);

inline const QString kPositionNotNumberText = QStringLiteral("输入应为数字");
inline const QString kPositionTooLargeText =
    QStringLiteral("Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490");
inline const QString kPositionResetText = QStringLiteral("70");
inline const QString kSecondsNotNumberText = QStringLiteral("定时时间必须为十进制数");
inline const QString kSecondsTooLargeText = QStringLiteral("定时时间不能大于60000秒(16.6小时)");
inline const QString kGreyOutOfRangeText = QStringLiteral("数值应在-650～650之间");
inline const QString kGreyNotNumberText = QStringLiteral("输入应为-650～650之间的十进制数字");
inline const QString kOffsetText = QStringLiteral("水平偏移必须为0-255之间的整数");
inline const QString kPositionEmptyText = QStringLiteral("垂直位移的参数不能为空");
inline const QString kPositionNegativeText = QStringLiteral("垂直位移不能为负数");
inline const QString kSecondsNegativeText = QStringLiteral("定时时间不能为负数");
inline const QString kNoColourText = QStringLiteral("请选择亮度和背景");

inline constexpr int kMaxVerticalPosition = 590;
inline constexpr int kMaxDisplaySeconds = 60000;
inline constexpr int kMaxGreyAdjust = 650;

} // namespace pictures
