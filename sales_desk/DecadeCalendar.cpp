/*
 * Lays an overlay with twelve cells over the ordinary calendar and uses it for both the decade and
 * the month view. m_view and m_year hold the state, and refresh redraws title and cells from them,
 * so each change of state is followed by a refresh. Choosing a month hides the overlay and
 * uncovers the day view below, which the base class handles alone.
 */
#include "sales_desk/DecadeCalendar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

DecadeCalendar::DecadeCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("decadeView"));
    m_overlay->setAutoFillBackground(true);
    m_overlay->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(m_overlay);
    auto *header = new QHBoxLayout;
    auto *previous = new QToolButton(m_overlay);
    previous->setObjectName(QStringLiteral("decadePrevious"));
    previous->setArrowType(Qt::LeftArrow);
    auto *next = new QToolButton(m_overlay);
    next->setObjectName(QStringLiteral("decadeNext"));
    next->setArrowType(Qt::RightArrow);
    m_title = new QLabel(m_overlay);
    m_title->setObjectName(QStringLiteral("decadeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    header->addWidget(previous);
    header->addWidget(m_title, 1);
    header->addWidget(next);
    column->addLayout(header);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        auto *cell = new QToolButton(m_overlay);
        cell->setObjectName(QStringLiteral("decadeCell%1").arg(i));
        cell->setAutoRaise(true);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The index is captured by value, as the loop variable is gone when a click arrives. Cells
        // fill three rows of four, so index 5 lands in row 1, column 1.
        connect(cell, &QToolButton::clicked, this, [this, i] { cellClicked(i); });
        grid->addWidget(cell, i / 4, i % 4);
        m_cells.append(cell);
    }
    column->addLayout(grid, 1);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    m_overlay->hide();
}

void DecadeCalendar::showDecade(int year)
{
    m_view = View::Decade;
    // Rounds down to the decade's first year: 1987 gives 1980, and the cells then run from 1979 to
    // 1990.
    m_year = year - year % 10;
    refresh();
}

void DecadeCalendar::showMonths(int year)
{
    m_view = View::Months;
    m_year = year;
    refresh();
}

void DecadeCalendar::showEvent(QShowEvent *event)
{
    QCalendarWidget::showEvent(event);
    // Every drop-down starts again from the decade of the date shown.
    showDecade(selectedDate().year());
}

void DecadeCalendar::resizeEvent(QResizeEvent *event)
{
    QCalendarWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void DecadeCalendar::cellClicked(int index)
{
    if (m_view == View::Decade) {
        // Must mirror the year formula in refresh: in the 1980 decade, cell 8 is 1980 - 1 + 8 =
        // 1987.
        showMonths(m_year - 1 + index);
    } else if (m_view == View::Months) {
        m_view = View::Days;
        // Turns the page only; the selected date does not change until a day is picked.
        setCurrentPage(m_year, index + 1);
        m_overlay->hide();
    }
}

void DecadeCalendar::step(int direction)
{
    // One step is ten years in the decade view, so m_year stays a multiple of ten, and one year in
    // the month view.
    m_year += direction * (m_view == View::Decade ? 10 : 1);
    refresh();
}

void DecadeCalendar::refresh()
{
    if (m_view == View::Decade)
        m_title->setText(QStringLiteral("%1-%2").arg(m_year).arg(m_year + 9));
    else
        m_title->setText(QStringLiteral("%1年").arg(m_year));
    for (int i = 0; i < m_cells.size(); ++i) {
        QToolButton *cell = m_cells.at(i);
        if (m_view == View::Decade) {
            const int year = m_year - 1 + i;
            cell->setText(QString::number(year));
            // The years of the neighbouring decades are dimmed, as in a desktop calendar.
            cell->setEnabled(year >= minimumDate().year() && year <= maximumDate().year());
            QFont font = cell->font();
            font.setItalic(i == 0 || i == 11);
            cell->setFont(font);
        } else {
            cell->setText(QStringLiteral("%1月").arg(i + 1));
            // The same buttons serve both views, so a cell disabled or set in italics for a year
            // must be reset here before it stands for a month.
            cell->setEnabled(true);
            QFont font = cell->font();
            font.setItalic(false);
            cell->setFont(font);
        }
    }
    // The geometry is set again here because the overlay may be shown before a resize event has
    // reached it.
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlay->raise();
}
