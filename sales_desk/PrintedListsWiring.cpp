/*
 * Builds one of the two lists from the values the hooks supply and sends it either to a printer or
 * to a PDF file. printConsumablesList and printGoodsList gather an input(), let the layout
 * function turn it into a report, and pass that to print(), which goes to output() directly or by
 * way of the preview. output() alone decides between printer and PDF. The hooks for the sale's
 * values may be left unbound, but printerName, print, showPreview and now are called without a
 * check, so a caller that replaces them must put something callable there.
 */
#include "sales_desk/PrintedListsWiring.h"

#include "sales_desk/PrinterSetup.h"
#include "shared/AppMessageDlg.h"
#include "shared/Report.h"
#include "shared/ReportPreview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kCreator = QStringLiteral("Kestrel");

} // namespace

PrintedListsWiring::PrintedListsWiring()
{
    m_hooks.printerName = [] { return CurrentPrinterName(); };
    m_hooks.pdfOutput = [] { return CurrentPrinterIsPdf(); };
    m_hooks.print = &PrintReportOnPrinter;
    m_hooks.openFile = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_hooks.showPreview = &ShowListPreview;
}

PrintedListInput PrintedListsWiring::input() const
{
    PrintedListInput input;
    // An unbound hook leaves its value at the default; with no lines the sale simply has nothing
    // to print.
    if (m_hooks.lines)
        input.lines = m_hooks.lines();
    if (m_hooks.visitorEntry) {
        const VisitorEntry entry = m_hooks.visitorEntry();
        input.sellDate = entry.sellDate;
        input.sellTime = entry.sellTime;
    }
    if (m_hooks.shopName)
        input.shopName = m_hooks.shopName();
    if (m_hooks.sendNo)
        input.sendNo = m_hooks.sendNo();
    // Must come after the lines are filled in, because the totals are worked out from input.lines.
    if (m_hooks.totals)
        input.totals = m_hooks.totals(input.lines);
    return input;
}

PrintedListsWiring::Outcome PrintedListsWiring::printConsumablesList()
{
    const int paperSize = m_hooks.paperSize ? m_hooks.paperSize() : 0;
    // The first text becomes the document's title, the second the list's part of the PDF file
    // name.
    return print(ConsumablesListReport(input(), paperSize),
        { QStringLiteral("消耗品 品目および数量リスト"), QStringLiteral("消耗品リスト") });
}

PrintedListsWiring::Outcome PrintedListsWiring::printGoodsList()
{
    const int paperSize = m_hooks.paperSize ? m_hooks.paperSize() : 0;
    return print(GoodsListReport(input(), paperSize),
        { QStringLiteral("販売商品リスト"), QStringLiteral("販売商品リスト") });
}

QString PrintedListsWiring::pdfFolder() const
{
    // A setting of blanks only counts as not set. Otherwise the path is tidied, so
    // "C:/Lists/../PDF/" becomes "C:/PDF".
    const QString folder = m_hooks.pdfFolder ? m_hooks.pdfFolder().trimmed() : QString();
    if (!folder.isEmpty())
        return QDir::cleanPath(folder);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString PrintedListsWiring::pdfPath(const QString &listName) const
{
    // The send number is digits; anything else must not make a path of its own.
    static const QRegularExpression unsafe(QStringLiteral("[^0-9A-Za-z_-]"));
    // Only the permitted characters survive: "12/34" gives the stem "1234". When nothing is left,
    // the current time to the second stands in. A stored sale therefore gets the same path each
    // time, while an unstored one gets a new name every second.
    QString stem = m_hooks.sendNo ? m_hooks.sendNo().trimmed() : QString();
    stem.remove(unsafe);
    if (stem.isEmpty())
        stem = QStringLiteral("未登録_") + m_hooks.now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return QDir(pdfFolder()).filePath(stem + u'_' + listName + QStringLiteral(".pdf"));
}

PrintedListsWiring::Outcome PrintedListsWiring::print(const std::optional<Report> &report, const List &list)
{
    if (!report)
        return Outcome::NothingToPrint;
    if (!m_hooks.preview || !m_hooks.preview())
        return output(*report, list);
    // Stays NotPrinted when the preview is closed without printing. The callback holds references
    // to this local and to the report, so showPreview has to finish with it before returning, as
    // the modal ShowListPreview does. After a failed try the callback returns false, and a later
    // try overwrites the outcome.
    Outcome outcome = Outcome::NotPrinted;
    const bool pdf = m_hooks.pdfOutput && m_hooks.pdfOutput();
    m_hooks.showPreview(*report, pdf ? kPdfPrinterCaption : QStringLiteral("印刷"), [&] {
        outcome = output(*report, list);
        return outcome == Outcome::Printed || outcome == Outcome::WrittenPdf;
    });
    return outcome;
}

PrintedListsWiring::Outcome PrintedListsWiring::output(const Report &report, const List &list)
{
    // Asked before the printer's name, since CurrentPrinterName() is empty in PDF mode and would
    // end as a failed print.
    if (m_hooks.pdfOutput && m_hooks.pdfOutput())
        return writePdf(report, list);
    const QString printerName = m_hooks.printerName();
    if (m_hooks.print(report, printerName, list.title))
        return Outcome::Printed;
    AppMessageDlg(PrintFailedText(printerName), MsgKind::Warning, MsgButton::OK);
    return Outcome::Failed;
}

PrintedListsWiring::Outcome PrintedListsWiring::writePdf(const Report &report, const List &list)
{
    const QString folder = pdfFolder();
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    // The folder is empty when neither the setting nor the system names one.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        AppMessageDlg(QStringLiteral("PDF ファイルの保存先フォルダ「%1」を作れませんでした。\r\n"
                                     "設定画面の「プリンタ」で保存先を確認してください。")
                          .arg(QDir::toNativeSeparators(folder)),
            MsgKind::Warning, MsgButton::OK);
        return Outcome::Failed;
    }
    const QString path = pdfPath(list.fileName);
    if (!report.writePdf(path, list.title, kCreator)) {
        QFile::remove(path); // no half-written list for the clerk to find later
        AppMessageDlg(QStringLiteral("PDF ファイル「%1」を書き込めませんでした。\r\n"
                                     "保存先フォルダの空き容量と書き込み権限を確認してください。")
                          .arg(QDir::toNativeSeparators(path)),
            MsgKind::Warning, MsgButton::OK);
        return Outcome::Failed;
    }
    // Set only once the write has succeeded; a failed one leaves the earlier path in place.
    m_lastPdf = path;
    // The file is already written here, so failing to open it brings only a notice and the outcome
    // stays WrittenPdf.
    if (!m_hooks.openFile || !m_hooks.openFile(QUrl::fromLocalFile(path)))
        AppMessageDlg(QStringLiteral("PDF ファイルを保存しました。\r\n%1\r\n"
                                     "（PDF を表示するアプリが見つからないため、開けませんでした）")
                          .arg(QDir::toNativeSeparators(path)),
            MsgKind::Information, MsgButton::OK);
    return Outcome::WrittenPdf;
}

bool PrintReportOnPrinter(const Report &report, const QString &printerName, const QString &title)
{
    // Qt takes an empty printer name as a request for PDF output, so it is turned away before it
    // reaches setPrinterName.
    if (printerName.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // Reading the name back is how a missing printer is noticed.
    if (printer.printerName() != printerName || !printer.isValid())
        return false;
    printer.setDocName(title);
    printer.setCreator(kCreator);
    return report.print(printer);
}

QString PrintFailedText(const QString &printerName)
{
    if (printerName.isEmpty())
        return QStringLiteral("プリンタが選択されていないため、印刷できませんでした。\r\n"
                              "設定画面の「プリンタ」でプリンタを選択してください。");
    return QStringLiteral("プリンタ「%1」に印刷できませんでした。\r\n"
                          "プリンタの電源と接続、設定画面の「プリンタ」を確認してください。")
        .arg(printerName);
}

void ShowListPreview(const Report &report, const QString &printCaption, const std::function<bool()> &print)
{
    ReportPreviewDialog dialog(report, QApplication::activeWindow());
    dialog.setPrintAction(printCaption, print);
    // Blocks until the dialog closes, which keeps the caller's report and callback alive for as
    // long as the dialog uses them.
    dialog.exec();
}
