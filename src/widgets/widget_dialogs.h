#pragma once
// The operator's dialogs as message boxes and file choosers of a window.

#include "platform/dialogs.h"

#include <QString>

class QWidget;

namespace widgets {

class WidgetDialogs : public platform::Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    void message(const QString &title, const QString &text, platform::MessageIcon icon) override;
    bool question(const QString &title, const QString &text, bool defaultYes) override;
    // Opens in the start folder (the program folder unless set), with an
    // empty file name; the filter is in Qt's syntax ("名称 (*.a *.b);;...").
    QString chooseOpenFile(const QString &title, const QString &filter) override;

    void setStartFolder(const QString &folder) { startFolder_ = folder; }
    QString startFolder() const;
    // Qt's own file dialog instead of the platform's (the same on every
    // system, and one a test can look into).
    void setNativeFileDialog(bool native) { native_ = native; }

private:
    QWidget *parent_;
    QString startFolder_;
    bool native_ = true;
};

} // namespace widgets
