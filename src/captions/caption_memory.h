#pragma once
// The last caption of every send mode, kept for the whole run, with a flag
// that tells whether a send was tried in that mode (only those texts are
// stored at shutdown).

#include "captions/send_mode.h"

#include <QString>
#include <array>

namespace captions {

class CaptionMemory {
public:
    struct Entry {
        QString text;
        bool sent = false;
    };

    const Entry &entry(int mode) const;
    QString text(int mode) const { return entry(mode).text; }
    bool sent(int mode) const { return entry(mode).sent; }

    // The editor changed: the mode's text follows it. The flag stays.
    void setText(int mode, const QString &text);
    // A send was tried in the mode with this text.
    void recordSend(int mode, const QString &text);

    // The settings key a mode's text is stored under.
    static QString settingsKey(int mode);

private:
    std::array<Entry, kSendModeCount> entries_;
};

// What the editor shows when a mode is chosen. storedText is the mode's
// setting (empty when nothing is stored); editorText what the editor shows now.
struct ModeText {
    QString editorText;
    bool memoryTakesIt = false;   // the mode's memory text becomes editorText
};
// Scrolling modes: memory, else the stored text, else the editor keeps its text.
ModeText ScrollModeText(const CaptionMemory &memory, int mode, const QString &storedText,
                        const QString &editorText);
// Static modes: memory, else the stored text, else the mode's default.
ModeText StaticModeText(const CaptionMemory &memory, int mode, const QString &storedText);

inline const QString kStaticLargeDefaultText = QStringLiteral("静止内置大号字库");
inline const QString kStaticSmallDefaultText = QStringLiteral("静止内置小号字库");

} // namespace captions
