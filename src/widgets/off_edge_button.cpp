/*
 * Moves the button inside its parent on gaining focus and back on losing it. Both moves start from
 * the unchanged home_, so repeated visits never make it drift.
 */
#include "widgets/off_edge_button.h"

#include <QFocusEvent>

namespace widgets {

OffEdgeButton::OffEdgeButton(const QString &caption, const QRect &home, QWidget *parent)
    : QPushButton(caption, parent), home_(home)
{
    setGeometry(home_);
}

void OffEdgeButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    if (QWidget *p = parentWidget()) {
        QRect shown = home_;
        // Wide enough for its caption while the operator reads it.
        shown.setWidth(qMax(shown.width(), sizeHint().width()));
        // A button 40 high in a parent 800 wide gets its right edge at 789.
        if (shown.right() >= p->width())
            shown.moveRight(p->width() - 1 - shown.height() / 4);
        setGeometry(shown);
        raise();
    }
}

void OffEdgeButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    setGeometry(home_);
}

} // namespace widgets
