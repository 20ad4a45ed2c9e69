/*
 * Filters a widget's events and passes focus changes to a callback, true for gained and false for
 * lost.
 */
#include "shared/FocusWatch.h"

#include <QEvent>
#include <QWidget>

FocusWatch::FocusWatch(QWidget *widget, std::function<void(bool focused)> changed)
    : QObject(widget)
    , m_changed(std::move(changed))
{
    widget->installEventFilter(this);
}

void FocusWatch::watch(QWidget *widget, std::function<void(bool focused)> changed)
{
    // No pointer is kept: the widget is the parent and deletes the watch.
    new FocusWatch(widget, std::move(changed));
}

bool FocusWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        m_changed(event->type() == QEvent::FocusIn);
    return QObject::eventFilter(watched, event);
}
