#pragma once
// The link's controls on the main window: the port list (Combo1) opened by
// "选择串口", the baud list (Combo2) and the link status (Frame9, Label25).

#include "operation/link_choices.h"
#include "operation/operation_context.h"

#include <QObject>
#include <QRect>

class QGroupBox;
class QLabel;

namespace widgets {
class InputBlocker;
class PopupList;
} // namespace widgets

namespace shell {

class LinkBar : public QObject {
public:
    // The lists and the status frame are made as children of window.
    LinkBar(operation::OperationContext &ctx, widgets::InputBlocker &blocker, QWidget *window);

    // Start-up restores the choices without testing the port.
    void setStartingUp(bool startingUp) { startingUp_ = startingUp; }
    void restore(const operation::LinkRestore &restore);

    // The operator's actions, also used by tests.
    void openPortList(const QRect &button);
    void choosePort(int index);
    void openBaudList(const QPoint &at);
    void chooseBaud(int index);
    // Fault 8002: the port does not exist, the list goes back to "关闭".
    void resetPortToClosed();
    // The stored port is missing at start-up: the list shows "关闭" for this
    // run, COM.TXT keeps the port for the next start.
    void showClosedForThisRun();
    // Both lists close, as when the pointer moves over the other functions.
    void closeLists();

    int portIndex() const;
    bool portClosed() const { return portIndex() <= 0; }
    widgets::PopupList &portList() { return *portList_; }
    widgets::PopupList &baudList() { return *baudList_; }
    QLabel &status() { return *status_; }
    QGroupBox &statusFrame() { return *statusFrame_; }

private:
    void updateStatus();

    operation::OperationContext &ctx_;
    widgets::InputBlocker &blocker_;
    bool startingUp_ = false;
    // The port in use, which a refused choice goes back to: what COM.TXT
    // holds, or "关闭" for this run when the stored port was missing.
    int portInUse_ = 1;
    widgets::PopupList *portList_ = nullptr;    // Combo1
    widgets::PopupList *baudList_ = nullptr;    // Combo2
    QGroupBox *statusFrame_ = nullptr;          // Frame9
    QLabel *status_ = nullptr;                  // Label25
};

} // namespace shell
