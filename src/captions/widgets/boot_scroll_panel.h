#pragma once
// The boot scroll editor (Frame14): compose the devices' power-on scrolling
// message and store it with "保存为开机滚动".

#include "widgets/panel_host.h"
#include "operation/operation_context.h"

#include <QGroupBox>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace captions {

class BootScrollPanel : public QGroupBox {
public:
    BootScrollPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent = nullptr);

    // "清除输入" (Command42).
    void clearInput();
    // "保存为开机滚动" (Command41).
    void store();

    // The editor's text with CR LF line ends.
    QString messageText() const;
    void setMessageText(const QString &crlfText);

    // The keyboard goes on in the editor.
    void focusText();

    // 9255 x 2630 twips.
    static QSize designSize();

private:
    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    QPlainTextEdit *editor_ = nullptr;   // RichTextBox5
    QComboBox *size_ = nullptr;          // Combo18
    QComboBox *slot_ = nullptr;          // Combo19, hidden
};

inline const QString kBootScrollCaption = QStringLiteral("编辑开机滚动信息");

} // namespace captions
