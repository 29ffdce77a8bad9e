/*
 * Ties a line edit to a number rule: refused text brings a message, then the rule's reset text.
 */
#include "captions/widgets/number_box_widget.h"

#include "link/destination.h"
#include "platform/dialogs.h"

#include <QLineEdit>

namespace captions {

void AttachNumberCheck(QLineEdit *box, const NumberBoxRule &rule, platform::Dialogs &dialogs)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, &rule, &dialogs](const QString &text) {
        if (const auto message = CheckNumberBox(rule, text)) {
            dialogs.message(devlink::kErrorTitle, *message, platform::MessageIcon::Error);
            // Fires the check again, so the reset text must itself pass.
            box->setText(rule.resetText);
        }
    });
}

} // namespace captions
