#pragma once

#include "sales_desk/DecadeCalendar.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// A date or time field clicked and a drop-down calendar picked with the mouse, where they show.
namespace DatePicking {

inline QLineEdit *textOf(QDateTimeEdit *field)
{
    return field->findChild<QLineEdit *>();
}

// Clicks on character `index` of the field's text.
inline void clickCharacter(QDateTimeEdit *field, int index)
{
    QLineEdit *edit = textOf(field);
    const QString text = edit->text();
    const QFontMetrics metrics(edit->font());
    const int x = edit->contentsRect().left() + edit->textMargins().left() + 2
        + metrics.horizontalAdvance(text.left(index)) + metrics.horizontalAdvance(text.at(index)) / 2;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
}

// Opens the drop-down by a click on its arrow; true when the calendar shows.
inline bool openCalendar(QDateEdit *field)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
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
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    return true;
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
        if (!year)
            return false;
        QTest::mouseClick(year, Qt::LeftButton);
        auto *month = decades->findChild<QToolButton *>(QStringLiteral("decadeCell%1").arg(date.month() - 1));
        QTest::mouseClick(month, Qt::LeftButton);
    }
    if (!clickDay(calendar, date))
        return false;
    return QTest::qWaitFor([calendar] { return !calendar->isVisible(); });
}

} // namespace DatePicking
