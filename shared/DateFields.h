#pragma once

#include <functional>

class QCalendarWidget;
class QDateEdit;
class QDateTimeEdit;

// Gives `field` its drop-down calendar (`calendar`, or a plain one when null), speaking Japanese
// whatever the system's locale. A date edit reports only changes, so a click (or Enter) on the date
// the field already shows would pass unnoticed: `shownDatePicked` runs for that choice; any other
// date comes through the field's dateChanged as usual. Returns the calendar.
QCalendarWidget *SetDropDownCalendar(
    QDateEdit *field, QCalendarWidget *calendar = nullptr, std::function<void()> shownDatePicked = {});

// One click into a date or time field selects the section under the pointer, so that digits typed
// next fill it and the sections after it, as they do after Tab.
void SelectSectionOnClick(QDateTimeEdit *field);
