#pragma once

#include "core/VisitorEntry.h"
#include "sales_desk/PrintedLists.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>

class Report;
class QWidget;

// Prints the consumables list and the goods list of the sale in hand straight on the settings'
// printer, without a dialog, or, when the printer set-up says "PDF ファイルに出力", writes each
// list as a PDF file and opens it for viewing. With the preview setting on, each list is first
// shown in "印刷プレビュー" and printed from there. The main window binds where the lines, the sale
// and the settings come from; the verdict binds its totals and the registration its send number.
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
        std::function<bool()> pdfOutput; // the printer set-up is "PDF ファイルに出力"
        std::function<QString()> pdfFolder = [] { return QString(); }; // [Printer] PdfFolder
        std::function<bool()> preview = [] { return false; }; // [Printer] PrintPreview
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // Prints on the named printer; false when it is not there or refuses the job.
        std::function<bool(const Report &, const QString &printerName, const QString &title)> print;
        // Shows a written PDF; false when nothing on the PC can.
        std::function<bool(const QUrl &)> openFile;
        // Shows the preview; `print` prints from it and says whether the preview is done.
        std::function<void(const Report &, const QString &printCaption, const std::function<bool()> &print)>
            showPreview;
    };

    enum class Outcome { Printed, WrittenPdf, NothingToPrint, Failed, NotPrinted };

    PrintedListsWiring();

    Hooks &hooks() { return m_hooks; }
    PrintedListInput input() const;

    // Each prints its list, or nothing when the sale has no line for it; a failed print is told to
    // the user with the printer's name and goes nowhere else.
    Outcome printConsumablesList();
    Outcome printGoodsList();

    // The folder the PDF files go to: the setting, else the user's documents folder.
    QString pdfFolder() const;
    // The path of a list's PDF: the send number (or the time, for a sale not yet stored) and the
    // list's name.
    QString pdfPath(const QString &listName) const;
    // The last PDF written.
    QString lastPdf() const { return m_lastPdf; }

private:
    struct List {
        QString title; // the document's name
        QString fileName; // the list's part of the PDF file name
    };
    Outcome print(const std::optional<Report> &report, const List &list);
    Outcome output(const Report &report, const List &list);
    Outcome writePdf(const Report &report, const List &list);

    Hooks m_hooks;
    QString m_lastPdf;
};

// Prints on a printer object of its own for the named printer, with the report's page size and
// margins, so the stored printer set-up stays as it is. False when the printer is not there (Qt
// would quietly keep another one) or the job is refused.
bool PrintReportOnPrinter(const Report &report, const QString &printerName, const QString &title);
// The warning of a print that could not be made.
QString PrintFailedText(const QString &printerName);
// Shows a report in "印刷プレビュー" over the active window, modally.
void ShowListPreview(const Report &report, const QString &printCaption, const std::function<bool()> &print);
