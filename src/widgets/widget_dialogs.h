#pragma once
// The operator's dialogs as message boxes and file choosers of a window.

#include "platform/dialogs.h"

class QWidget;

namespace widgets {

class WidgetDialogs : public platform::Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    void message(const QString &title, const QString &text, platform::MessageIcon icon) override;
    bool question(const QString &title, const QString &text, bool defaultYes) override;
    QString chooseOpenFile(const QString &title, const QString &filter) override;

private:
    QWidget *parent_;
};

} // namespace widgets
