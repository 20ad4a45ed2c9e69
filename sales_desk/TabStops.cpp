/*
 * Finds the control a number of tab stops ahead, along Qt's focus chain or along a caller's list,
 * with one shared test for what counts as a stop.
 */
#include "sales_desk/TabStops.h"

#include <QRadioButton>
#include <QWidget>

namespace {

bool isTabStop(QWidget *widget, QWidget *window)
{
    // Visibility is judged relative to the window, so the test also works while the window itself
    // is hidden.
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
        // Back at the start, the chain held fewer stops than asked for.
        if (!next || next == from)
            return from;
        if (isTabStop(next, window))
            --steps;
    }
    return next;
}

QWidget *StopAfterIn(const QList<QWidget *> &order, QWidget *from, int steps)
{
    const qsizetype start = order.indexOf(from);
    if (start < 0)
        return from;
    QWidget *window = from->window();
    for (qsizetype i = 1; i < order.size() && steps > 0; ++i) {
        // With four entries and start 2, this visits 3, 0 and 1, never `from` itself.
        QWidget *next = order.at((start + i) % order.size());
        if (isTabStop(next, window) && --steps == 0)
            return next;
    }
    return from;
}

void SetTabOrder(const QList<QWidget *> &order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}
