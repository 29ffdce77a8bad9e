#pragma once
// A drop-down list that the window shows only while the operator chooses
// from it: it opens below its place, never over the button that opened it,
// and goes away with its popup (a choice, Escape, a click elsewhere).

#include <QComboBox>

namespace widgets {

class PopupList : public QComboBox {
public:
    // Hide it once made: it shows only through popUpAt.
    explicit PopupList(QWidget *parent = nullptr);

    // Shows the list at the given place (window coordinates) and opens it.
    void popUpAt(const QRect &place);
    void hidePopup() override;
};

} // namespace widgets
