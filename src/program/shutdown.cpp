#include "program/shutdown.h"

#include "platform/number_text.h"

namespace program {

void SaveOnExit(const settings::SettingsStore &settings, int sendMode, const captions::CaptionMemory &memory,
                const captions::StaticOptionValues &options)
{
    settings.ensureFolder();
    captions::WriteStaticTextParams(settings, options);
    settings.writeFile(kLastModeFile, QString::number(sendMode));
    for (int mode = 0; mode < captions::kSendModeCount; ++mode) {
        if (!memory.sent(mode))
            continue;
        settings.WriteSetting(captions::CaptionMemory::settingsKey(mode), memory.text(mode));
        const QString recordFile = captions::StaticOptionsFile(mode);
        if (!recordFile.isEmpty())
            settings.writeFile(recordFile, captions::BuildStaticOptionsRecord(options));
    }
}

int LastSendMode(const settings::SettingsStore &settings)
{
    const auto line = settings.readFirstLine(kLastModeFile);
    if (!line)
        return 0;
    const auto mode = platform::WholeInt(*line);
    return mode && captions::IsValidMode(*mode) && line->trimmed() == QString::number(*mode) ? *mode : 0;
}

} // namespace program
