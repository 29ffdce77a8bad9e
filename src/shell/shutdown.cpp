/*
 * Writes the caption state to the settings folder and reads the last send mode back. SaveOnExit
 * makes the folder before any file goes into it. The two converters carry the five static text
 * fields between the option values and their file record.
 */
#include "shell/shutdown.h"

namespace shell {

StaticTextParams StaticTextParamsOf(const captions::StaticOptionValues &options)
{
    // Filled by position, so the order has to follow the struct's fields.
    return StaticTextParams{options.lineSpacing, options.horizontalOffset, options.verticalPosition,
                            options.brightness, options.background};
}

// Takes a copy, so options outside the five fields pass through unchanged.
captions::StaticOptionValues WithStaticTextParams(captions::StaticOptionValues options,
                                                  const StaticTextParams &params)
{
    options.lineSpacing = params.lineSpacing;
    options.horizontalOffset = params.horizontalOffset;
    options.verticalPosition = params.verticalPosition;
    options.brightness = params.brightness;
    options.background = params.background;
    return options;
}

void SaveOnExit(const SettingsStore &settings, int sendMode, const captions::CaptionMemory &memory,
                const captions::StaticOptionValues &options)
{
    settings.ensureFolder();
    WriteStaticTextParams(settings, StaticTextParamsOf(options));
    settings.writeFile(kLastModeFile, QString::number(sendMode));
    for (int mode = 0; mode < captions::kSendModeCount; ++mode) {
        // A mode that sent nothing keeps its earlier saved text.
        if (!memory.sent(mode))
            continue;
        settings.WriteSetting(captions::CaptionMemory::settingsKey(mode), memory.text(mode));
        const QString recordFile = captions::StaticOptionsFile(mode);
        if (!recordFile.isEmpty())
            settings.writeFile(recordFile, captions::BuildStaticOptionsRecord(options));
    }
}

int LastSendMode(const SettingsStore &settings)
{
    const auto line = settings.readFirstLine(kLastModeFile);
    if (!line)
        return 0;
    const auto mode = settingNumber(*line);
    // The text must match the number's plain form: "3" passes, "03" gives 0.
    return mode && captions::IsValidMode(*mode) && line->trimmed() == QString::number(*mode) ? *mode : 0;
}

} // namespace shell
