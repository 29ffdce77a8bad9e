/*
 * Keeps a text and a sent flag for each send mode and picks what the editor shows when the mode
 * changes. Modes index the array directly, so access goes through IsValidMode first: an invalid
 * mode reads as empty and unsent, and writes to it are dropped. An empty memory text counts as
 * none, so a cleared caption gives way to the stored one.
 */
#include "captions/caption_memory.h"

namespace captions {

const CaptionMemory::Entry &CaptionMemory::entry(int mode) const
{
    // Static because the caller gets a reference, which must outlive this call.
    static const Entry none;
    return IsValidMode(mode) ? entries_[size_t(mode)] : none;
}

void CaptionMemory::setText(int mode, const QString &text)
{
    if (IsValidMode(mode))
        entries_[size_t(mode)].text = text;
}

void CaptionMemory::recordSend(int mode, const QString &text)
{
    if (!IsValidMode(mode))
        return;
    entries_[size_t(mode)].text = text;
    entries_[size_t(mode)].sent = true;
}

QString CaptionMemory::settingsKey(int mode)
{
    switch (mode) {
    case ScrollLarge:
        return QStringLiteral("Fszk_Gdd");
    case ScrollSmall:
        return QStringLiteral("Fszk_Gdx");
    case StaticLarge:
        return QStringLiteral("Fszk_jzd");
    case StaticSmall:
        return QStringLiteral("Fszk_jzx");
    default:
        return QString();
    }
}

ModeText ScrollModeText(const CaptionMemory &memory, int mode, const QString &storedText,
                        const QString &editorText)
{
    if (!memory.text(mode).isEmpty())
        return {memory.text(mode), false};
    if (!storedText.isEmpty())
        return {storedText, true};
    // With false, the text left in the editor is not taken into this mode's memory.
    return {editorText, false};
}

ModeText StaticModeText(const CaptionMemory &memory, int mode, const QString &storedText)
{
    QString text = memory.text(mode);
    if (text.isEmpty())
        text = storedText;
    if (text.isEmpty())
        text = mode == StaticSmall ? kStaticSmallDefaultText : kStaticLargeDefaultText;
    return {text, true};
}

} // namespace captions
