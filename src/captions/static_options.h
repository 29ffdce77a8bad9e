#pragma once
// The display options of a static caption and the 11-line record kept for
// each static mode in the settings folder.

#include <QString>
#include <QStringList>
#include <optional>

namespace settings {
class SettingsStore;
}

namespace captions {

struct StaticOptionValues {
    int lineSpacing = 5;                               // Combo5: blank scan lines, 0..16
    int horizontalOffset = 3;                          // Combo25: 0..72
    QString verticalPosition = QStringLiteral("150");  // Text21: scan lines
    int brightness = 0;                                // Combo26: 0 brightest .. 3 darkest
    int background = 6;                                // Combo21: 0..6
    bool bold = false;                                 // Check2: stored, never sent
    QString dotSize = QStringLiteral("32");            // Text19: stored, never sent
    bool operator==(const StaticOptionValues &) const = default;
};

QStringList LineSpacingItems();        // "0" .. "16"
QStringList HorizontalOffsetItems();   // "0" .. "72"
QStringList BrightnessItems();
QStringList BackgroundItems();

// The record's file for a static mode; empty for the scrolling modes.
QString StaticOptionsFile(int mode);

// 11 lines, CR LF between them, none after the last.
QString BuildStaticOptionsRecord(const StaticOptionValues &values);
// The values a record gives over `current`. A record that is not exactly 11
// lines changes nothing; within one, a line that is not a usable number
// (or an index outside its list) leaves that one control as it is.
StaticOptionValues ReadStaticOptionsRecord(const QStringList &lines, StaticOptionValues current);
// Reads the mode's file; a missing file or a scrolling mode changes nothing.
StaticOptionValues LoadStaticOptions(const settings::SettingsStore &store, int mode,
                                     StaticOptionValues current);

// The static text parameters of the last run (jz_char_cs.txt): line spacing,
// horizontal offset, vertical position, brightness and background, one a line.
inline const QString kStaticTextParamsFile = QStringLiteral("jz_char_cs.txt");
QString FormatStaticTextParams(const StaticOptionValues &values);
bool WriteStaticTextParams(const settings::SettingsStore &store, const StaticOptionValues &values);
// Restores those five over `current`, line by line in that order. A file of
// fewer than five lines restores nothing; a non-number or an index outside
// its list stops the restore there (the values already set stay). The
// vertical position comes back as the whole number it reads as ("0150" gives
// "150").
StaticOptionValues ReadStaticTextParams(const settings::SettingsStore &store,
                                        StaticOptionValues current);

// The seconds box beside "秒" on the static caption panel (Text4): checked on
// every change, sent by nothing. Spaces are removed first; an empty box is
// refused too. The message (error icon, title "错误"), then the box gets
// kDefaultStaticSeconds.
inline const QString kDefaultStaticSeconds = QStringLiteral("10");
inline const QString kStaticSecondsText = QStringLiteral("必须为十进制数字");
std::optional<QString> CheckStaticSeconds(const QString &text);

} // namespace captions
