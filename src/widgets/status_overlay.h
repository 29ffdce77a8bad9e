#pragma once
// The prompt box in front of the panels: yellow, red bold text, hidden when idle.

#include "operation/prompts.h"

#include <QLabel>
#include <functional>

namespace platform {
class Clock;
}

namespace widgets {

class ProgressWindow;

class StatusOverlay : public QLabel, public operation::Prompts {
public:
    StatusOverlay(platform::Clock &clock, QWidget *parent);

    void ShowPrompt(const QString &text) override;
    void FlashPrompt(const QString &text, int ms) override;
    void HidePrompt() override;
    // In the window's progress window, unless another operation holds it.
    void ShowSendProgress(const QString &text) override;
    void HideSendProgress() override;
    void setProgressWindow(ProgressWindow *window) { progress_ = window; }

    // The box's text as the operator's text box holds it: CR LF, then the prompt.
    QString promptText() const { return promptText_; }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    void present(const QString &text);

    platform::Clock &clock_;
    QString promptText_;
    std::function<void()> beep_;
    ProgressWindow *progress_ = nullptr;
    bool holdsProgress_ = false;
};

} // namespace widgets
