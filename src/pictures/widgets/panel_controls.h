#pragma once
// Small pieces the picture panels share: labels and lists placed in pixels
// of a 96 dpi screen, the change check of a box, and the list position of
// what an editable list shows.

#include "pictures/static_display.h"

#include <QRect>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform {
class Dialogs;
}

namespace pictures {

// A rectangle given in pixels at 96 dpi (15 twips each), scaled with the screen.
QRect px(int left, int top, int width, int height);

QLabel *addLabel(const QString &text, QWidget *parent, const QRect &place);
// A list of items; editable lists accept typing as the operator expects, but
// what is typed must be one of the items (see ListIndex).
QComboBox *addList(const char *name, const QStringList &items, bool editable, QWidget *parent,
                   const QRect &place);

// The position of the shown text among the list's items; -1 for a typed
// entry that is none of them.
int ListIndex(const QComboBox *list);

using BoxCheck = std::function<std::optional<BoxRefusal>(const QString &)>;
// Runs the check on every change of the box: its message (error icon,
// title "错误"), then the reset text.
void AttachBoxCheck(QLineEdit *box, BoxCheck check, platform::Dialogs &dialogs);
// Puts a restored text into the box without the messages of the check; a
// text the check refuses gives way to the reset text.
void SetBoxQuietly(QLineEdit *box, const QString &text, const BoxCheck &check);

} // namespace pictures
