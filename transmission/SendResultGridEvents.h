#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>

class QAbstractItemView;

// What the result grid's mouse and keys mean for the page, as signals: the cell-text balloon on a
// release over the current row, the wheel moving the current record, a key release re-reading the
// answer. The page connects them to what it shows.
class SendResultGridEvents : public QObject {
    Q_OBJECT

public:
    SendResultGridEvents(QAbstractItemView *grid, QObject *parent);

    // The balloon's text: no line breaks of its own, CR LF before every 50th character.
    static QString balloonText(QString text);

signals:
    void balloonAsked(const QModelIndex &index, const QPoint &globalPos);
    void balloonHidden();
    // Records to move: one a notch, up for a turn away from the user.
    void wheelTurned(int steps);
    void keyReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_grid;
    // Kept from the start: the viewport's own events arrive while the grid is being destroyed,
    // when asking the grid for its viewport is no longer a call on a grid.
    QObject *m_viewport;
};
