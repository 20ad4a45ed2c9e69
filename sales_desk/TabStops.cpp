#include "sales_desk/TabStops.h"

#include <QRadioButton>
#include <QWidget>

namespace {

bool isTabStop(QWidget *widget, QWidget *window)
{
    if (widget->window() != window || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled()
        || !widget->isVisibleTo(window) || widget->focusProxy())
        return false;
    auto *radio = qobject_cast<QRadioButton *>(widget);
    return !radio || radio->isChecked();
}

} // namespace

QWidget *TabStopAfter(QWidget *from, int steps)
{
    QWidget *window = from->window();
    QWidget *next = from;
    while (steps > 0) {
        next = next->nextInFocusChain();
        if (!next || next == from)
            return from;
        if (isTabStop(next, window))
            --steps;
    }
    return next;
}
