/*
 * Shows operator prompts on a label and reports sending progress in a progress window that other
 * operations also use. Both kinds of prompt share one path that sets, raises and paints the label;
 * a flash then beeps, pauses on the clock and hides it. A flag records whether this object opened
 * the progress window, so it closes only what it opened.
 */
#include "widgets/status_overlay.h"

#include "operation/port_faults.h"
#include "platform/clock.h"
#include "widgets/progress_window.h"
#include "widgets/song_font.h"
#include "widgets/twips.h"

#include <QApplication>

namespace widgets {

StatusOverlay::StatusOverlay(platform::Clock &clock, QWidget *parent)
    : QLabel(parent), clock_(clock), beep_([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("Text11"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    setAutoFillBackground(true);
    setFont(SongFont(12, true));
    setStyleSheet(QStringLiteral(
        "QLabel#Text11 { background: #ffff00; color: #ff0000; border: 1px solid #808080; }"));
    setGeometry(twipsRect(4080, 4080, 2175, 735));
    hide();
}

void StatusOverlay::present(const QString &text)
{
    promptText_ = QStringLiteral("\r\n") + text;
    setText(QStringLiteral("\n") + text);
    raise();
    show();
    // Paints at once instead of waiting for the event loop, which a busy caller may not reach
    // soon.
    repaint();
    clock_.pause(0);
}

void StatusOverlay::ShowPrompt(const QString &text)
{
    present(text);
}

void StatusOverlay::FlashPrompt(const QString &text, int ms)
{
    present(text);
    if (beep_)
        beep_();
    clock_.pause(ms);
    hide();
}

void StatusOverlay::HidePrompt()
{
    hide();
}

void StatusOverlay::ShowSendProgress(const QString &text)
{
    if (!progress_)
        return;
    if (!holdsProgress_) {
        // The font library and the scans count their own steps there.
        if (progress_->isVisible())
            return;
        // The empty caption leaves the window without a stop button.
        progress_->begin(operation::kSendProgressTitle, QString());
        holdsProgress_ = true;
    }
    progress_->setText(text);
    progress_->repaint();
}

void StatusOverlay::HideSendProgress()
{
    if (!holdsProgress_)
        return;
    holdsProgress_ = false;
    progress_->finish();
}

} // namespace widgets
