#pragma once
// What the program keeps when it closes, and the send mode it comes back in.

#include "captions/caption_memory.h"
#include "captions/static_options.h"
#include "settings/settings_store.h"

namespace program {

inline const QString kLastModeFile = QStringLiteral("end_fs_mode.txt");

// Writes the static text parameters, the send mode, and for every mode in
// which a send was tried its text (and, for the static modes, its options
// record). An empty text writes nothing and leaves the older file.
void SaveOnExit(const settings::SettingsStore &settings, int sendMode, const captions::CaptionMemory &memory,
                const captions::StaticOptionValues &options);

// The send mode of the last run: 0 to 3 from end_fs_mode.txt, 0 otherwise.
int LastSendMode(const settings::SettingsStore &settings);

} // namespace program
