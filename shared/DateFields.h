#pragma once

#include <functional>

class QCalendarWidget;
class QDateEdit;
class QDateTimeEdit;

// Gives `field` its drop-down calendar, made by `makeCalendar` (a plain one when empty) and speaking
// Japanese whatever the system's locale. The calendar is made when it is first needed (the first press
// of a mouse button or a key in the field, or DropDownCalendar()): a window kept hidden until then is
// no part of the start. A date edit reports only changes, so a click (or Enter) on the date the field
// already shows would pass unnoticed: `shownDatePicked` runs for that choice; any other date comes
// through the field's dateChanged as usual.
void SetDropDownCalendar(QDateEdit *field, std::function<QCalendarWidget *(QDateEdit *)> makeCalendar = {},
    std::function<void()> shownDatePicked = {});

// The field's drop-down calendar, made now when it was still to come.
QCalendarWidget *DropDownCalendar(QDateEdit *field);

// One click into a date or time field selects the section under the pointer, so that digits typed
// next fill it and the sections after it, as they do after Tab.
void SelectSectionOnClick(QDateTimeEdit *field);
