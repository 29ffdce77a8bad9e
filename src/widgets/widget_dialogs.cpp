/*
 * Puts messages, questions and the choice of a file to the operator as modal Qt dialogs over the
 * parent window. Each call runs its dialog to the end and returns only once the operator has
 * answered.
 */
#include "widgets/widget_dialogs.h"

#include "platform/program_paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace widgets {

namespace {
// None and a value outside the enumeration both leave the switch and give a box without an icon.
QMessageBox::Icon toQt(platform::MessageIcon icon)
{
    switch (icon) {
    case platform::MessageIcon::Information: return QMessageBox::Information;
    case platform::MessageIcon::Warning: return QMessageBox::Warning;
    case platform::MessageIcon::Error: return QMessageBox::Critical;
    case platform::MessageIcon::Question: return QMessageBox::Question;
    case platform::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void WidgetDialogs::message(const QString &title, const QString &text, platform::MessageIcon icon)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool WidgetDialogs::question(const QString &title, const QString &text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    // The default only decides which button Enter presses. Closing the box without choosing Yes
    // gives false, even where Yes is the default.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetDialogs::startFolder() const
{
    return startFolder_.isEmpty() ? platform::programFolder() : startFolder_;
}

QString WidgetDialogs::chooseOpenFile(const QString &title, const QString &filter)
{
    QFileDialog::Options options;
    if (!native_)
        options |= QFileDialog::DontUseNativeDialog;
    // A cancelled dialog gives a null string, which callers can test with isEmpty.
    return QFileDialog::getOpenFileName(parent_, title, startFolder(), filter, nullptr, options);
}

} // namespace widgets
