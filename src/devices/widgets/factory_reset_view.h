#pragma once
// The factory-reset options in the secondary window: the frame `Frame1`
// "请选择恢复出厂选项" with the two tick boxes, the rate list and its label,
// "退出" and "确定". The view runs the reset itself; the window that holds
// it closes when told through onClose.

#include "devices/factory_reset.h"
#include "operation/operation_context.h"
#include "widgets/panel_host.h"

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace devices {

class FactoryResetView : public QGroupBox {
public:
    FactoryResetView(operation::OperationContext &ctx, const widgets::PanelHost &host, QWidget *parent = nullptr);

    // 4455 x 2895 twips, placed at 120, 120 in the window.
    static QSize designSize();

    // Back to the state of a fresh opening: nothing ticked, 4800 chosen and
    // shown, the rate list disabled until the baud box is ticked.
    void open();
    // "确定": the reset with the ticks and rate as they stand. Closes the view
    // when carried out; stays open when nothing was ticked or the warning
    // was declined.
    void carryOut();
    // "退出": nothing is sent.
    void leave();

    // The secondary window is to close.
    void setOnClose(std::function<void()> f) { onClose_ = std::move(f); }
    // The link moved to another rate: the status label's new text and the
    // baud index now stored.
    void setOnBaudChanged(std::function<void(const QString &statusText, int baudIndex)> f)
    {
        onBaudChanged_ = std::move(f);
    }

    QCheckBox *deleteBox() const { return deleteBox_; }
    QCheckBox *baudBox() const { return baudBox_; }
    QComboBox *rateList() const { return rateList_; }
    QLabel *rateLabel() const { return rateLabel_; }

private:
    FactoryResetChoice choice() const;

    operation::OperationContext &ctx_;
    const widgets::PanelHost &host_;
    QCheckBox *deleteBox_;
    QCheckBox *baudBox_;
    QLabel *rateLabel_;
    QComboBox *rateList_;
    QPushButton *leaveButton_;
    QPushButton *okButton_;
    std::function<void()> onClose_;
    std::function<void(const QString &, int)> onBaudChanged_;
};

} // namespace devices
