#include "sales_desk/PrintedListsWiring.h"

#include "sales_desk/PrinterSetup.h"
#include "shared/AppMessageDlg.h"
#include "shared/Report.h"

#include <QPrinter>

namespace {

const QString kCreator = QStringLiteral("Kestrel");

} // namespace

PrintedListsWiring::PrintedListsWiring()
{
    m_hooks.printerName = [] { return CurrentPrinterName(); };
    m_hooks.print = &PrintReportOnPrinter;
}

PrintedListInput PrintedListsWiring::input() const
{
    PrintedListInput input;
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
    if (m_hooks.totals)
        input.totals = m_hooks.totals(input.lines);
    return input;
}

PrintedListsWiring::Outcome PrintedListsWiring::printConsumablesList()
{
    const int paperSize = m_hooks.paperSize ? m_hooks.paperSize() : 0;
    return print(ConsumablesListReport(input(), paperSize), QStringLiteral("消耗品 品目および数量リスト"));
}

PrintedListsWiring::Outcome PrintedListsWiring::printGoodsList()
{
    const int paperSize = m_hooks.paperSize ? m_hooks.paperSize() : 0;
    return print(GoodsListReport(input(), paperSize), QStringLiteral("販売商品リスト"));
}

PrintedListsWiring::Outcome PrintedListsWiring::print(
    const std::optional<Report> &report, const QString &title)
{
    if (!report)
        return Outcome::NothingToPrint;
    const QString printerName = m_hooks.printerName();
    if (m_hooks.print(*report, printerName, title))
        return Outcome::Printed;
    AppMessageDlg(PrintFailedText(printerName), MsgKind::Warning, MsgButton::OK);
    return Outcome::Failed;
}

bool PrintReportOnPrinter(const Report &report, const QString &printerName, const QString &title)
{
    if (printerName.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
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
