/*
 * Shows one numbered panel at a time. Panels are registered first, with a ready widget or a
 * builder; bringToFront then finds or builds the widget, runs its opening step, hides the rest,
 * places and shows it. The change callback comes last.
 */
#include "shell/panel_stack.h"

namespace shell {

void PanelStack::add(int number, Panel panel)
{
    if (panel.widget && number != current_)
        panel.widget->hide();
    panels_.insert(number, std::move(panel));
}

QWidget *PanelStack::panel(int number) const
{
    const auto it = panels_.constFind(number);
    return it == panels_.cend() ? nullptr : it->widget.data();
}

void PanelStack::addBuiltLater(int number, std::function<QWidget *()> build, Panel panel)
{
    builders_.insert(number, std::move(build));
    add(number, std::move(panel));
}

QWidget *PanelStack::widgetOf(int number, Panel &panel)
{
    // QPointer turns null when its widget is deleted, so the builder then runs again.
    if (!panel.widget && builders_.contains(number))
        panel.widget = builders_.value(number)();
    return panel.widget.data();
}

void PanelStack::bringToFront(int number)
{
    const auto chosen = panels_.find(number);
    if (chosen == panels_.end() || !widgetOf(number, *chosen))
        return;
    // Set before opening runs, so that callback already sees the new number.
    current_ = number;
    if (chosen->opening)
        chosen->opening();
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        if (it.key() != number && it->widget)
            it->widget->hide();
    }
    if (chosen->place)
        chosen->widget->setGeometry(chosen->place());
    chosen->widget->show();
    if (chosen->raise)
        chosen->widget->raise();
    if (onChanged_)
        onChanged_(number);
}

} // namespace shell
