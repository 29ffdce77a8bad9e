#pragma once
// The panels that take turns in the middle of the main window, by panel
// number. Bringing one to the front hides the others; a new panel is added
// without touching the code of the rest.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace shell {

// Which panel is in front, for the help button.
enum PanelNumber { CaptionPanelInFront = 0, ScrollParametersInFront = 1, StaticLogoInFront = 2,
                   BootScrollInFront = 3, PictureTextInFront = 4 };

class PanelStack : public QObject {
public:
    explicit PanelStack(QObject *parent = nullptr) : QObject(parent) {}

    struct Panel {
        QPointer<QWidget> widget;
        // Where the panel stands; empty: where it already is.
        std::function<QRect()> place;
        // Runs before the panel shows (to load its values).
        std::function<void()> opening;
        // Comes on top of its neighbours when shown.
        bool raise = true;
    };
    void add(int number, Panel panel);
    // A panel not built with the window: build makes its widget the first
    // time the panel comes to the front.
    void addBuiltLater(int number, std::function<QWidget *()> build, Panel panel);

    // Hides the others, then places and shows the panel. Does nothing for a
    // number that has no panel.
    void bringToFront(int number);
    int current() const { return current_; }
    QWidget *panel(int number) const;

    // Called after a panel came to the front (the prompt box stays on top).
    void setOnChanged(std::function<void(int number)> callback) { onChanged_ = std::move(callback); }

private:
    // The panel's widget, built now if it is built on first use.
    QWidget *widgetOf(int number, Panel &panel);

    QMap<int, Panel> panels_;
    QMap<int, std::function<QWidget *()>> builders_;
    int current_ = CaptionPanelInFront;
    std::function<void(int)> onChanged_;
};

} // namespace shell
