#pragma once
// The prompt box in front of the panels: yellow, red bold text, hidden when idle.

#include "operation/prompts.h"

#include <QLabel>
#include <functional>

namespace platform {
class Clock;
}

namespace widgets {

class StatusOverlay : public QLabel, public operation::Prompts {
public:
    StatusOverlay(platform::Clock &clock, QWidget *parent);

    void ShowPrompt(const QString &text) override;
    void FlashPrompt(const QString &text, int ms) override;
    void HidePrompt() override;

    // The box's text as the operator's text box holds it: CR LF, then the prompt.
    QString promptText() const { return promptText_; }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    void present(const QString &text);

    platform::Clock &clock_;
    QString promptText_;
    std::function<void()> beep_;
};

} // namespace widgets
