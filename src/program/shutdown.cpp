/*
 * Saves the window's closing state through the settings store and reads the send mode back at the
 * next start. The write results are folded into one bool, and a failed write does not stop the
 * ones after it. LastSendMode accepts only the spelling SaveOnExit writes.
 */
#include "program/shutdown.h"

#include "platform/number_text.h"

namespace program {

bool SaveOnExit(const settings::SettingsStore &settings, const ExitState &state)
{
    settings.ensureFolder();
    bool ok = settings::WriteStaticPictureParams(settings, state.pictureParams);
    // The call stands left of && so that it runs even when ok is already false.
    ok = captions::WriteStaticTextParams(settings, state.staticOptions) && ok;
    ok = settings.writeFile(kLastModeFile, QString::number(state.sendMode)) && ok;
    for (int mode = 0; state.memory && mode < captions::kSendModeCount; ++mode) {
        if (!state.memory->sent(mode))
            continue;
        ok = settings.WriteSetting(captions::CaptionMemory::settingsKey(mode), state.memory->text(mode)) && ok;
        const QString recordFile = captions::StaticOptionsFile(mode);
        if (!recordFile.isEmpty())
            ok = settings.writeFile(recordFile, captions::BuildStaticOptionsRecord(state.staticOptions)) && ok;
    }
    return settings.writeFile(kPictureTextFile, state.pictureText) && ok;
}

int LastSendMode(const settings::SettingsStore &settings)
{
    const auto line = settings.readFirstLine(kLastModeFile);
    if (!line)
        return 0;
    const auto mode = platform::WholeInt(*line);
    // The line must match the number's own spelling: "2" gives 2, while "02" gives 0.
    return mode && captions::IsValidMode(*mode) && line->trimmed() == QString::number(*mode) ? *mode : 0;
}

} // namespace program
