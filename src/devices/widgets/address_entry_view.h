#pragma once
// The address entry in the secondary window: the note `Label4`, the label
// `Label3` "输入十进制0-62地址码：", the box `Text1` and "写入地址"
// (`Command1`). The box is checked on every change.

#include "operation/operation_context.h"
#include "widgets/panel_host.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace devices {

class AddressEntryView : public QWidget {
public:
    AddressEntryView(operation::OperationContext &ctx, const widgets::PanelHost &host, QWidget *parent = nullptr);

    static QSize designSize();

    // A fresh opening: the note's text, the box at "0".
    void open();
    // "写入地址": the single-device question, then the address. The view
    // asks to be closed afterwards, whatever the answer.
    void writeAddress();

    // The secondary window is to close.
    void setOnClose(std::function<void()> f) { onClose_ = std::move(f); }
    // The main window's address box takes this text.
    void setOnAddressWritten(std::function<void(const QString &)> f) { onAddressWritten_ = std::move(f); }

    QLineEdit *box() const { return box_; }
    QPushButton *writeButton() const { return writeButton_; }
    QLabel *note() const { return note_; }

private:
    void checkBox();

    operation::OperationContext &ctx_;
    const widgets::PanelHost &host_;
    QLabel *note_;
    QLabel *label_;
    QLineEdit *box_;
    QPushButton *writeButton_;
    bool resetting_ = false;
    std::function<void()> onClose_;
    std::function<void(const QString &)> onAddressWritten_;
};

} // namespace devices
