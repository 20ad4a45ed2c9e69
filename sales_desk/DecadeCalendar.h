#pragma once

#include <QCalendarWidget>

class QGridLayout;
class QLabel;
class QToolButton;

// The birth date's drop-down calendar: it opens on a view of the decade; a year opens its twelve
// months and a month the usual day view, so a date decades back takes three clicks.
class DecadeCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    explicit DecadeCalendar(QWidget *parent = nullptr);

    enum class View { Decade, Months, Days };
    View view() const { return m_view; }
    int shownYear() const { return m_year; }
    // Shows the decade around `year` (the decade view's twelve cells start a year before it).
    void showDecade(int year);
    void showMonths(int year);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cellClicked(int index);
    void step(int direction);
    void refresh();

    QWidget *m_overlay = nullptr;
    QLabel *m_title = nullptr;
    QList<QToolButton *> m_cells;
    View m_view = View::Days;
    int m_year = 0;
};
