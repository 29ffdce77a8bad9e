#pragma once
// Files of the settings folder whose format belongs to the shell: the model
// choice and the parameter records of the static picture and static text panels.

#include "shell/settings_store.h"

#include <QString>

namespace shell {

// Model options: 0 "Larkspur-S", 1 "Larkspur-M" (the default), 2 "Larkspur-L".
struct ModelChoice {
    int index = 1;
    // True when the file chose another model than the default; the model rule
    // then runs and the file is written back.
    bool changed = false;
};
// Reads xinghao.txt: "0" gives S, "1" M, anything else L; missing keeps M.
// Writes the index back when the choice changed.
ModelChoice LoadModelChoice(const SettingsStore &store);
// Model L disables the picture-text adjustment lists and the address note.
inline bool ModelAllowsAdjustments(int modelIndex) { return modelIndex != 2; }

// Static picture panel parameters (jz_pic_cs.txt), 11 lines.
struct StaticPictureParams {
    QString dotSize = QStringLiteral("32");      // Text12
    int lineSpacing = 5;                         // Combo4
    int font = 0;                                // Combo16
    int verticalShift = 60;                      // Combo15 ("原形")
    int height = 0;                              // Combo17 ("原形")
    int bold = 1;                                // Check4
    QString horizontalOffset = QStringLiteral("8");   // Text22
    QString verticalOffset = QStringLiteral("150");   // Text9
    int background = 16;                         // Combo13
    QString grey = QStringLiteral("50");         // Text23
    int colour = 1;                              // Combo27
    bool operator==(const StaticPictureParams &) const = default;
};
QString FormatStaticPictureParams(const StaticPictureParams &p);
bool WriteStaticPictureParams(const SettingsStore &store, const StaticPictureParams &p);
// Reads what the file holds over the given values: lines are taken in order
// and the first missing or unusable line stops the reading.
StaticPictureParams ReadStaticPictureParams(const SettingsStore &store, StaticPictureParams current,
                                            int fontCount);

// Static text parameters (jz_char_cs.txt), 5 lines.
struct StaticTextParams {
    int lineSpacing = 5;                          // Combo5, 0..16
    int horizontalOffset = 3;                     // Combo25, 0..72
    QString verticalPosition = QStringLiteral("150");  // Text21
    int brightness = 0;                           // Combo26, 0..3
    int background = 6;                           // Combo21, 0..6
    bool operator==(const StaticTextParams &) const = default;
};
QString FormatStaticTextParams(const StaticTextParams &p);
bool WriteStaticTextParams(const SettingsStore &store, const StaticTextParams &p);
// Restores from the file over `current`, line by line in table order. A file
// of fewer than five lines restores nothing; a non-number or an index outside
// its list stops the restore there (the values already set stay). The vertical position comes back as
// the whole number it reads as ("0150" gives "150").
StaticTextParams ReadStaticTextParams(const SettingsStore &store, StaticTextParams current);

} // namespace shell
