#pragma once
// The scroll parameters panel (Frame15): eleven controls, "设置" and "返回".

#include "widgets/panel_host.h"
#include "captions/scroll_parameters.h"
#include "operation/operation_context.h"

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace captions {

class ScrollParametersPanel : public QGroupBox {
public:
    ScrollParametersPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent = nullptr);

    // Opening the panel: label captions, then the stored values (or the
    // default lists). The window places and shows the panel.
    void open();
    // "设置" (Command45).
    void sendParameters();

    ScrollPanelValues values() const;
    void setValues(const ScrollPanelValues &values);

    // "返回" (Command10): the window brings the caption panel back.
    void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

    // 9255 x 2430 twips.
    static QSize designSize();

private:
    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    std::function<void()> onBack_;
    QComboBox *lists_[kScrollListCount] = {};   // Combo7_0 .. Combo7_8
    QLabel *labels_[kScrollListCount] = {};
    QLabel *verticalLabel_ = nullptr;
    QLabel *pauseLabel_ = nullptr;
    QLineEdit *verticalPosition_ = nullptr;     // Text16
    QLineEdit *pauseSeconds_ = nullptr;         // Text17
    QCheckBox *save_ = nullptr;                 // Check6
    QPushButton *setButton_ = nullptr;          // Command45
    QPushButton *backButton_ = nullptr;         // Command10
};

inline const QString kScrollParametersCaption = QStringLiteral("滚动参数设置");
inline const QString kScrollVerticalLabel = QStringLiteral("滚动垂直位置");
inline const QString kPauseLabel = QStringLiteral("循环间歇时间(秒)");

} // namespace captions
