#include "widgets/progress_window.h"

#include "widgets/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace widgets {

ProgressWindow::ProgressWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("progressWindow"));
    setFixedSize(twips(5400), twips(1500));

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("progressText"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setGeometry(twipsRect(120, 150, 5160, 420));

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("stopButton"));
    button_->setGeometry(twipsRect(1950, 840, 1500, 435));
    QObject::connect(button_, &QPushButton::clicked, this, [this] { requestStop(); });
}

void ProgressWindow::begin(const QString &title, const QString &buttonText)
{
    stopRequested_ = false;
    setWindowTitle(title);
    button_->setText(buttonText);
    button_->setEnabled(true);
    button_->setVisible(!buttonText.isEmpty());
    // Alone, the line sits in the middle.
    label_->setGeometry(twipsRect(120, buttonText.isEmpty() ? 540 : 150, 5160, 420));
    label_->clear();
    fitText();
    if (QWidget *owner = parentWidget())
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

void ProgressWindow::setText(const QString &text)
{
    if (text == label_->text())
        return;
    label_->setText(text);
    fitText();
}

void ProgressWindow::fitText()
{
    // One line in the designed height; a longer text (lines split by \n, or
    // a line wider than the window, wrapped) makes the window taller, the
    // button staying below the text.
    const QRect designed = twipsRect(120, 150, 5160, 420);
    const int extra = qMax(0, label_->heightForWidth(designed.width()) - designed.height());
    if (label_->height() == designed.height() + extra)
        return;
    label_->setGeometry(designed.adjusted(0, 0, 0, extra));
    button_->setGeometry(twipsRect(1950, 840, 1500, 435).translated(0, extra));
    setFixedSize(twips(5400), twips(1500) + extra);
}

QString ProgressWindow::text() const
{
    return label_->text();
}

void ProgressWindow::requestStop()
{
    stopRequested_ = true;
    // Pressed once is enough; the operation stops at its next step.
    button_->setEnabled(false);
}

void ProgressWindow::finish()
{
    hide();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    if (isVisible())
        requestStop();
    QWidget::closeEvent(event);
}

} // namespace widgets
