#pragma once
// Modal questions and messages to the operator, behind an interface so that
// operations can be tested with scripted answers.

#include <QString>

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

} // namespace platform
