/*
 * Filters the events of the grid and its viewport and turns them into signals; only the wheel is
 * kept from the grid, the other events pass on to it.
 */
#include "transmission/SendResultGridEvents.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QWheelEvent>

SendResultGridEvents::SendResultGridEvents(QAbstractItemView *grid, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_viewport(grid->viewport())
{
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
}

QString SendResultGridEvents::balloonText(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    // Each break takes two places, so the step is 51 for 49 characters: a text of 120 gets breaks
    // at 49 and 100 and lines of 49, 49 and 22.
    for (qsizetype at = 49; at < text.size(); at += 51)
        text.insert(at, QStringLiteral("\r\n"));
    return text;
}

bool SendResultGridEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
            if (index.isValid() && index.row() == m_grid->currentIndex().row())
                emit balloonAsked(index, mouse->globalPosition().toPoint());
            else
                emit balloonHidden();
            break;
        }
        case QEvent::MouseMove: {
            const QModelIndex index
                = m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (!index.isValid() || index.row() != m_grid->currentIndex().row())
                emit balloonHidden();
            break;
        }
        case QEvent::Wheel:
            // A notch is 120 units: a turn of -240 gives 2 steps down, and a fine turn of 30
            // rounds to 0 but is still sent.
            emit wheelTurned(-qRound(static_cast<QWheelEvent *>(event)->angleDelta().y() / 120.0));
            // Taken here, or the grid would also scroll by itself.
            return true;
        default:
            break;
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyRelease) {
        emit keyReleased();
    }
    return QObject::eventFilter(watched, event);
}
