#pragma once
// What the program keeps when it closes, and the send mode it comes back in.

#include "captions/caption_memory.h"
#include "captions/static_options.h"
#include "settings/parameter_files.h"
#include "settings/settings_store.h"

namespace program {

inline const QString kLastModeFile = QStringLiteral("end_fs_mode.txt");
inline const QString kPictureTextFile = QStringLiteral("pic_char.txt");
// The picture editor's text as it stands before the operator touches it.
inline const QString kDefaultPictureText = QStringLiteral("欢迎使用多功能彩色滚动字幕机。\r\n");

// What the window hands over when it closes.
struct ExitState {
    int sendMode = 0;
    const captions::CaptionMemory *memory = nullptr;
    captions::StaticOptionValues staticOptions;
    settings::StaticPictureParams pictureParams;
    QString pictureText = kDefaultPictureText;
};

// In this order: the static picture and static text parameters, the send
// mode, for every mode in which a send was tried its text (and, for the
// static modes, its options record), the picture editor's text. An empty
// caption text writes nothing and leaves the older file. True when every
// file was written.
bool SaveOnExit(const settings::SettingsStore &settings, const ExitState &state);

// The send mode of the last run: 0 to 3 from end_fs_mode.txt, 0 otherwise.
int LastSendMode(const settings::SettingsStore &settings);

} // namespace program
