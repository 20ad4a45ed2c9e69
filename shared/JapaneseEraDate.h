#pragma once

#include <QDate>
#include <QString>

// A date in the form "ggee/mm/dd" of the Japanese calendar: era name, two-digit year of the era,
// month and day ("令和06/04/01"). Dates before the Meiji era, which the calendar does not cover,
// are written "yyyy/MM/dd"; an invalid date gives the empty text.
QString FormatJapaneseEraDate(const QDate &date);
