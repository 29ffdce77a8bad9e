#pragma once
// Runs a number box's check on every change of its text: the message, then
// the reset text (which passes the check in its turn).

#include "captions/number_boxes.h"

class QLineEdit;

namespace platform {
class Dialogs;
}

namespace captions {

void AttachNumberCheck(QLineEdit *box, const NumberBoxRule &rule, platform::Dialogs &dialogs);

} // namespace captions
