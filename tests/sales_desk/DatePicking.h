#pragma once

#include "sales_desk/DecadeCalendar.h"
#include "testsupport/ScreenCheck.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// A date or time field clicked and a drop-down calendar picked with the mouse, where they show:
// each click fails (false) when something covers its point.
namespace DatePicking {

inline QLineEdit *textOf(QDateTimeEdit *field)
{
    return field->findChild<QLineEdit *>();
}

inline bool clickAt(QWidget *widget, const QPoint &at)
{
    QString why;
    if (ClickOnScreen(widget, &why, at))
        return true;
    qWarning("%s", qPrintable(why));
    return false;
}

// Clicks on character `index` of the field's text.
[[nodiscard]] inline bool clickCharacter(QDateTimeEdit *field, int index)
{
    QLineEdit *edit = textOf(field);
    const QString text = edit->text();
    const QFontMetrics metrics(edit->font());
    const int x = edit->contentsRect().left() + edit->textMargins().left() + 2
        + metrics.horizontalAdvance(text.left(index)) + metrics.horizontalAdvance(text.at(index)) / 2;
    return clickAt(edit, QPoint(x, edit->height() / 2));
}

// Opens the drop-down by a click on its arrow; true when the calendar shows.
inline bool openCalendar(QDateEdit *field)
{
    if (!clickAt(field, QPoint(field->width() - 6, field->height() / 2)))
        return false;
    return QTest::qWaitFor([field] { return field->calendarWidget()->isVisible(); });
}

// Clicks `date`'s cell of the day view, which must show its month.
inline bool clickDay(QCalendarWidget *calendar, const QDate &date)
{
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    QAbstractItemModel *model = view->model();
    // Days of the neighbouring months share the numbers: a low number is the first of its kind, a
    // high one the last.
    QModelIndex cell;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index).toString() != QString::number(date.day()))
                continue;
            if (!cell.isValid() || date.day() >= 15)
                cell = index;
        }
    }
    if (!cell.isValid())
        return false;
    return clickAt(view->viewport(), view->visualRect(cell).center());
}

// Picks `date` in the field's calendar as the clerk does: the decade view's year and month first
// where the calendar opens on them.
inline bool pick(QDateEdit *field, const QDate &date)
{
    if (!openCalendar(field))
        return false;
    QCalendarWidget *calendar = field->calendarWidget();
    if (auto *decades = qobject_cast<DecadeCalendar *>(calendar)) {
        const int firstYear = decades->shownYear() - 1;
        auto *year
            = decades->findChild<QToolButton *>(QStringLiteral("decadeCell%1").arg(date.year() - firstYear));
        if (!year || !clickAt(year, year->rect().center()))
            return false;
        auto *month = decades->findChild<QToolButton *>(QStringLiteral("decadeCell%1").arg(date.month() - 1));
        if (!month || !clickAt(month, month->rect().center()))
            return false;
    }
    if (!clickDay(calendar, date))
        return false;
    return QTest::qWaitFor([calendar] { return !calendar->isVisible(); });
}

} // namespace DatePicking
