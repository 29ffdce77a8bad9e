#pragma once
// While a device operation runs, the window keeps painting but refuses the
// operator's input, so a second operation cannot interleave its frames with
// the first. Message boxes shown by the operation stay usable.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace widgets {

class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget *window);
    ~InputBlocker() override;

    bool busy() const { return depth_ > 0; }
    void enter();
    void leave();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    int depth_ = 0;
};

// Marks the window busy for the lifetime of the guard.
class BusyGuard {
public:
    explicit BusyGuard(InputBlocker &blocker) : blocker_(blocker) { blocker_.enter(); }
    ~BusyGuard() { blocker_.leave(); }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    InputBlocker &blocker_;
};

} // namespace widgets
