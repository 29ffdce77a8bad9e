/*
 * Builds the labels and lists of the picture panels and ties the text boxes to their checks. A
 * check returns a refusal with a message and a reset text, or nothing when the text is acceptable.
 */
#include "pictures/widgets/panel_controls.h"

#include "link/destination.h"
#include "platform/dialogs.h"
#include "widgets/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace pictures {

QRect px(int left, int top, int width, int height)
{
    return widgets::twipsRect(left * 15, top * 15, width * 15, height * 15);
}

QLabel *addLabel(const QString &text, QWidget *parent, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

QComboBox *addList(const char *name, const QStringList &items, bool editable, QWidget *parent,
                   const QRect &place)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(editable);
    if (editable)
        list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    list->setMaxVisibleItems(16);
    list->setGeometry(place);
    return list;
}

// In an editable list currentIndex() does not follow the typing, so the shown text itself is
// looked up, whole and case-sensitive.
int ListIndex(const QComboBox *list)
{
    if (!list->isEditable())
        return list->currentIndex();
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void AttachBoxCheck(QLineEdit *box, BoxCheck check, platform::Dialogs &dialogs)
{
    // setText raises textChanged again, so the reset text goes through the check too and must pass
    // it, or the messages would repeat. The dialogs are held by reference and must outlive the
    // box.
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [box, check = std::move(check), &dialogs](const QString &text) {
                         if (const auto refusal = check(text)) {
                             dialogs.message(devlink::kErrorTitle, refusal->message,
                                             platform::MessageIcon::Error);
                             box->setText(refusal->resetText);
                         }
                     });
}

void SetBoxQuietly(QLineEdit *box, const QString &text, const BoxCheck &check)
{
    // Mutes the box's other listeners as well, so a caller whose preview follows the box has to
    // refresh it itself.
    const QSignalBlocker quiet(box);
    const auto refusal = check(text);
    box->setText(refusal ? refusal->resetText : text);
}

} // namespace pictures
