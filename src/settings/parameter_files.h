#pragma once
// Files of the settings folder that belong to no single feature: the model
// choice and the parameter record of the static picture panel.

#include "settings/settings_store.h"

#include <QString>

namespace settings {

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
// and the first missing or unusable line stops the reading. A font index
// beyond fontCount (the folder came from another machine) chooses font 0.
StaticPictureParams ReadStaticPictureParams(const SettingsStore &store, StaticPictureParams current,
                                            int fontCount);

} // namespace settings
