#pragma once
// While a device operation runs, the window keeps painting but refuses the
// operator's input, so a second operation cannot interleave its frames with
// the first. Message boxes shown by the operation stay usable.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace widgets {

class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget *window);
    ~InputBlocker() override;

    bool busy() const { return depth_ > 0; }
    void enter();
    void leave();
    // For a short wait that nothing the operator does may interleave with:
    // input is kept instead of refused, and handed on in its order as soon
    // as the window is free again.
    void enterHolding();
    bool holding() const { return holding_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handOnHeld();

    QPointer<QWidget> window_;
    int depth_ = 0;
    bool holding_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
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

// Holds the window's input for the lifetime of the guard.
class HoldGuard {
public:
    explicit HoldGuard(InputBlocker &blocker) : blocker_(blocker) { blocker_.enterHolding(); }
    ~HoldGuard() { blocker_.leave(); }
    HoldGuard(const HoldGuard &) = delete;
    HoldGuard &operator=(const HoldGuard &) = delete;

private:
    InputBlocker &blocker_;
};

} // namespace widgets
