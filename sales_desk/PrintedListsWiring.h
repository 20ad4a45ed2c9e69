#pragma once

#include "core/VisitorEntry.h"
#include "sales_desk/PrintedLists.h"

#include <QString>
#include <functional>

class Report;

// Prints the consumables list and the goods list of the sale in hand straight on the settings'
// printer, without a dialog. The main window binds where the lines, the sale and the settings come
// from; the verdict binds its totals and the registration its send number.
class PrintedListsWiring {
public:
    struct Hooks {
        std::function<GoodsLines()> lines; // the goods lines above the entry line
        std::function<VisitorEntry()> visitorEntry;
        std::function<QString()> shopName;
        std::function<int()> paperSize; // [Printer] PaperSize
        std::function<QString()> sendNo = [] { return QString(); };
        std::function<PrintedListTotals(const GoodsLines &)> totals = &PrintedListTotals::ofLines;
        std::function<QString()> printerName;
        // Prints on the named printer; false when it is not there or refuses the job.
        std::function<bool(const Report &, const QString &printerName, const QString &title)> print;
    };

    enum class Outcome { Printed, NothingToPrint, Failed };

    PrintedListsWiring();

    Hooks &hooks() { return m_hooks; }
    PrintedListInput input() const;

    // Each prints its list, or nothing when the sale has no line for it; a failed print is told to
    // the user with the printer's name and goes nowhere else.
    Outcome printConsumablesList();
    Outcome printGoodsList();

private:
    Outcome print(const std::optional<Report> &report, const QString &title);

    Hooks m_hooks;
};

// Prints on a printer object of its own for the named printer, with the report's page size and
// margins, so the stored printer set-up stays as it is. False when the printer is not there (Qt
// would quietly keep another one) or the job is refused.
bool PrintReportOnPrinter(const Report &report, const QString &printerName, const QString &title);
// The warning of a print that could not be made.
QString PrintFailedText(const QString &printerName);
