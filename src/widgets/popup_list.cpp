#include "widgets/popup_list.h"

namespace widgets {

PopupList::PopupList(QWidget *parent) : QComboBox(parent)
{
    // A plain list under the box: some styles centre the popup on the current
    // item, which puts the first item under the pointer that opened it.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void PopupList::popUpAt(const QRect &place)
{
    setEnabled(true);
    setGeometry(place);
    show();
    raise();
    showPopup();
}

void PopupList::hidePopup()
{
    QComboBox::hidePopup();
    hide();
}

} // namespace widgets
