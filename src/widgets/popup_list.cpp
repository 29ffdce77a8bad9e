#include "widgets/popup_list.h"

namespace widgets {

PopupList::PopupList(QWidget *parent) : QComboBox(parent)
{
}

void PopupList::popUpAt(const QRect &place)
{
    // A plain list under the box: some styles centre the popup on the current
    // item, which puts the first item under the pointer that opened it. Set
    // when first shown: a style sheet costs each list a restyling, and the
    // window has several that start-up never shows.
    if (styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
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
