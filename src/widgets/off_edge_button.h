#pragma once
// A button kept beyond the window's right edge, reached by the keyboard's
// focus order: while it has the focus it steps inside the window, so the
// operator sees what Space would press.

#include <QPushButton>

namespace widgets {

class OffEdgeButton : public QPushButton {
public:
    OffEdgeButton(const QString &caption, const QRect &home, QWidget *parent);
    QRect home() const { return home_; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect home_;
};

} // namespace widgets
