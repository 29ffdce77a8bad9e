#pragma once
// Modal questions and messages to the operator, behind an interface so that
// operations can be tested with scripted answers.

#include <QString>

class QWidget;

namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(const QString &title, const QString &text, MessageIcon icon) = 0;
    // A yes/no question; returns true for yes.
    virtual bool question(const QString &title, const QString &text, bool defaultYes) = 0;
    // An open-file choice; returns the empty text when cancelled.
    virtual QString chooseOpenFile(const QString &title, const QString &filter) = 0;
};

// Message boxes parented to a window.
class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    void message(const QString &title, const QString &text, MessageIcon icon) override;
    bool question(const QString &title, const QString &text, bool defaultYes) override;
    QString chooseOpenFile(const QString &title, const QString &filter) override;

private:
    QWidget *parent_;
};

} // namespace platform
