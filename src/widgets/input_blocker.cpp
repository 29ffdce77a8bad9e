#include "widgets/input_blocker.h"

#include <QApplication>
#include <QEvent>

namespace widgets {

InputBlocker::InputBlocker(QWidget *window) : QObject(window), window_(window) {}

InputBlocker::~InputBlocker()
{
    if (depth_ > 0 && qApp)
        qApp->removeEventFilter(this);
}

void InputBlocker::enter()
{
    if (depth_++ == 0) {
        qApp->installEventFilter(this);
        if (window_)
            window_->setCursor(Qt::BusyCursor);
    }
}

void InputBlocker::enterHolding()
{
    // Holding only when nothing else has the window busy: an operation in
    // progress refuses input, and goes on refusing it.
    if (depth_ == 0)
        holding_ = true;
    enter();
}

void InputBlocker::leave()
{
    if (depth_ > 0 && --depth_ == 0) {
        qApp->removeEventFilter(this);
        if (window_)
            window_->unsetCursor();
        holding_ = false;
        handOnHeld();
    }
}

void InputBlocker::handOnHeld()
{
    // In the order they came; whatever they start runs with the window free.
    auto held = std::move(held_);
    held_.clear();
    for (auto &[receiver, event] : held) {
        if (!receiver)
            continue;
        // A close asked for meanwhile is asked for again the usual way, so
        // that the window goes when it agrees.
        if (event->type() == QEvent::Close) {
            if (auto *w = qobject_cast<QWidget *>(receiver.data()))
                w->close();
            continue;
        }
        QCoreApplication::sendEvent(receiver, event.get());
    }
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        break;
    default:
        return false;
    }
    // Only the main window's own widgets are held back.
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (!w || !window_)
        return false;
    if (w->window() != window_)
        return false;
    if (holding_)
        held_.emplace_back(watched, event->clone());
    event->ignore();
    return true;
}

} // namespace widgets
