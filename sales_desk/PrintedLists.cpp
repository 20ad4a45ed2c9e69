/*
 * Lays out and fills two printed lists, the consumables list and the goods list, each for A4, 58
 * mm and 80 mm paper. The layout functions place text with bracketed names such as [val_shopname],
 * and the GetValue functions answer those names for a given row. ConsumablesListReport and
 * GoodsListReport join the two: they pick the layout by paper size, set the row count and attach
 * the value function. A name used in a layout must therefore also be known to that list's value
 * function, or it prints as a blank.
 */
#include "sales_desk/PrintedLists.h"

#include "sales_desk/TaxFreeVerdict.h"

#include "shared/NumberRules.h"

namespace {

const QString kBlank = QStringLiteral(" ");
// U+005C draws as a backslash in the fonts here; the yen sign is what the list means.
const QString kYen = QStringLiteral("¥");

// Line heights in millimetres for the three text sizes used below. Positions and band heights are
// built from them, so text set in another size needs its own height. They may be computed before
// main runs, so lineHeightMm must not need a running application.
const qreal kLine13 = Report::lineHeightMm(13);
const qreal kLine11 = Report::lineHeightMm(11);
const qreal kLine8 = Report::lineHeightMm(8);

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// The values every row of both lists shares.
std::optional<QString> lineValue(const GoodsLine &line, const QString &name)
{
    if (name == u"val_master_jancode")
        return line.janCode;
    if (name == u"val_master_goodsname")
        return line.goodsName;
    if (name == u"val_master_number")
        return PrintedNumber(line.quantity);
    if (name == u"val_master_unit")
        return line.unit;
    // No value means the name is unknown here, which is different from a known field that is
    // empty. The callers turn the former into a blank and pass the latter on as it is.
    return std::nullopt;
}

ReportText &boldText(ReportBand &band, const QRectF &rect, const QString &text, int pixelSize,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    ReportText &item = band.addText(rect, text, pixelSize, alignment);
    item.bold = true;
    return item;
}

// Meant for text of unforeseeable length, such as shop names, goods names and the notice. The item
// is returned so that a caller can still adjust it, as the A4 layouts do with bold and alignment.
ReportText &growingText(ReportBand &band, const QRectF &rect, const QString &text, int pixelSize,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    ReportText &item = band.addText(rect, text, pixelSize, alignment);
    item.grows = true;
    return item;
}

QPageSize receiptPage(int widthMm)
{
    // ExactMatch keeps the given size; a fuzzy match could replace it with a standard size that
    // happens to be close.
    return QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter, QStringLiteral("%1 x 297 mm").arg(widthMm),
        QPageSize::ExactMatch);
}

// Both receipt widths of the consumables list share one layout.
Report consumablesReceipt(int widthMm, qreal sideMarginMm)
{
    Report report(receiptPage(widthMm), QMarginsF(sideMarginMm, 0, sideMarginMm, 5));
    const qreal w = report.contentWidthMm();

    ReportBand header;
    boldText(header, QRectF(0, 0, w, kLine13), QStringLiteral("消耗品"), 13, Qt::AlignHCenter);
    boldText(
        header, QRectF(0, kLine13, w, kLine13), QStringLiteral("品目および数量リスト"), 13, Qt::AlignHCenter);
    growingText(header, QRectF(0, 2 * kLine13 + 2, w, kLine13), QStringLiteral("販売場：[val_shopname]"), 13);
    header.addText(QRectF(0, 3 * kLine13 + 2, w, kLine13), QStringLiteral("販売日：[val_date]"), 13);
    // Four lines of text plus 4 mm: 2 mm between the title and the shop name, and 2 mm below the
    // date. Adding a line means raising this height as well as the offsets.
    header.heightMm = 4 * kLine13 + 4;
    report.setReportHeader(header);

    ReportBand row;
    row.addText(QRectF(0, 0, w, kLine13), QStringLiteral("[val_master_jancode]"), 13);
    growingText(row, QRectF(0, kLine13, w, kLine13), QStringLiteral("[val_master_goodsname]"), 13);
    row.addText(
        QRectF(0, 2 * kLine13, w, kLine13), QStringLiteral("[val_master_number][val_master_unit]"), 13);
    row.heightMm = 3 * kLine13 + 2;
    report.setRowBand(row);

    ReportBand footer;
    growingText(footer, QRectF(0, 3, w, kLine11), ConsumablesNotice(), 11);
    report.setReportFooter(footer);
    return report;
}

// Both receipt widths of the goods list: on 58 mm the JAN code has a line of its own above the
// name, on 80 mm they stand side by side; below them quantity, unit price and amount.
Report goodsReceipt(int widthMm)
{
    Report report(receiptPage(widthMm), QMarginsF(3, 0, 3, 5));
    const qreal w = report.contentWidthMm();
    // Only 58 mm is narrow. The flag decides both where the amounts line starts and how its width
    // is divided, so the two choices must stay in step.
    const bool narrow = widthMm < 80;

    ReportBand header;
    boldText(header, QRectF(0, 0, w, kLine13), QStringLiteral("販売商品リスト"), 13, Qt::AlignHCenter);
    growingText(header, QRectF(0, kLine13 + 2, w, kLine11), QStringLiteral("販売場：[val_shopname]"), 11);
    header.addText(
        QRectF(0, kLine13 + 2 + kLine11, w, kLine11), QStringLiteral("販売日時：[val_datetime]"), 11);
    header.addText(
        QRectF(0, kLine13 + 2 + 2 * kLine11, w, kLine11), QStringLiteral("送信番号：[val_sendno]"), 11);
    header.heightMm = kLine13 + 3 * kLine11 + 4;
    report.setReportHeader(header);

    const qreal markWidth = 4;
    ReportBand row;
    qreal amountsTop = 0;
    if (narrow) {
        row.addText(QRectF(0, 0, w, kLine11), QStringLiteral("JAN [val_master_jancode]"), 11);
        growingText(
            row, QRectF(0, kLine11, w - markWidth, kLine13), QStringLiteral("[val_master_goodsname]"), 13);
        row.addText(QRectF(w - markWidth, kLine11, markWidth, kLine13), QStringLiteral("[val_master_reduce]"),
            13, Qt::AlignRight);
        // The amounts start below the JAN line and the name line here, but below a single shared
        // line on the wide paper. The row height is derived from this value, so it follows by
        // itself.
        amountsTop = kLine11 + kLine13;
    } else {
        const qreal janWidth = 30;
        row.addText(QRectF(0, 0, janWidth, kLine13), QStringLiteral("JAN [val_master_jancode]"), 11,
            Qt::AlignVCenter);
        growingText(row, QRectF(janWidth + 1, 0, w - janWidth - 1 - markWidth, kLine13),
            QStringLiteral("[val_master_goodsname]"), 13);
        row.addText(QRectF(w - markWidth, 0, markWidth, kLine13), QStringLiteral("[val_master_reduce]"), 13,
            Qt::AlignRight);
        amountsTop = kLine13;
    }
    const qreal quantityWidth = narrow ? 13 : 20;
    const qreal priceWidth = narrow ? 21 : 26;
    // The unit price takes what the outer columns leave. With a content width of 52 mm on the
    // narrow paper, 52 - 13 - 21 gives 18 mm; with 74 mm on the wide one, 74 - 20 - 26 gives 28
    // mm.
    const qreal unitPriceWidth = w - quantityWidth - priceWidth;
    row.addText(QRectF(0, amountsTop, quantityWidth, kLine13),
        QStringLiteral("[val_master_number][val_master_unit]"), 13, Qt::AlignRight);
    row.addText(QRectF(quantityWidth, amountsTop, unitPriceWidth, kLine13),
        narrow ? QStringLiteral("@[val_master_unitprice]")
               : QStringLiteral("@[val_master_unitprice] [val_master_reduce]"),
        13, Qt::AlignRight);
    row.addText(QRectF(w - priceWidth, amountsTop, priceWidth, kLine13), QStringLiteral("[val_master_price]"),
        13, Qt::AlignRight);
    row.heightMm = amountsTop + kLine13 + 2;
    report.setRowBand(row);

    ReportBand footer;
    footer.addRule(0.5, 0, w);
    boldText(footer, QRectF(0, 1.5, quantityWidth, kLine13), QStringLiteral("合計"), 13);
    // The footer reuses the widths of the row's amounts line, so the total count stands under the
    // unit prices and the total amount under the line amounts. Changing a width moves both
    // together.
    boldText(footer, QRectF(quantityWidth, 1.5, unitPriceWidth, kLine13), QStringLiteral("[val_totalcount]"),
        13, Qt::AlignRight);
    boldText(footer, QRectF(w - priceWidth, 1.5, priceWidth, kLine13), QStringLiteral("[val_totalprice]"), 13,
        Qt::AlignRight);
    boldText(footer, QRectF(0, 1.5 + kLine13 + 1, w, kLine8), QStringLiteral("※印：軽減税率対象商品"), 8);
    footer.heightMm = 1.5 + kLine13 + 1 + kLine8;
    report.setReportFooter(footer);
    return report;
}

// Takes the layouts as functions, so only the chosen one is built. The 80 mm case leaves the
// switch and shares the final return, which gives the function a result on every path.
Report layoutFor(int paperSize, Report (*a4)(), Report (*receipt58mm)(), Report (*receipt80mm)())
{
    switch (PaperLayoutFor(paperSize)) {
    case PaperLayout::A4:
        return a4();
    case PaperLayout::Receipt58mm:
        return receipt58mm();
    case PaperLayout::Receipt80mm:
        break;
    }
    return receipt80mm();
}

} // namespace

PrintedListTotals PrintedListTotals::ofLines(const GoodsLines &lines)
{
    // The totals the verdict shows in TotalCountNEdit and sumTotalNEdit: confirmed lines only.
    const TaxFreeVerdict::Totals totals = TaxFreeVerdict::totalsOf(lines);
    return { totals.totalCount, totals.sumTotal };
}

PaperLayout PaperLayoutFor(int paperSize)
{
    // 0 is A4 and 1 is 58 mm; any other number, negative ones included, falls back to 80 mm.
    switch (paperSize) {
    case 0:
        return PaperLayout::A4;
    case 1:
        return PaperLayout::Receipt58mm;
    default:
        return PaperLayout::Receipt80mm;
    }
}

// Turns a row of the consumables list into an index in the full goods lines by counting only
// consumables. For general, consumable, general, consumable, row 0 gives 1, row 1 gives 3 and row
// 2 gives -1. Each call counts from the start again.
qsizetype ConsumableLineIndex(const GoodsLines &lines, int row)
{
    if (row < 0)
        return -1;
    int seen = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).goodsType != GoodsLine::GoodsType::Consumables)
            continue;
        if (seen == row)
            return i;
        ++seen;
    }
    return -1;
}

// Must use the same test as ConsumableLineIndex: the count becomes the number of rows, and each of
// those rows then has to find its line.
int ConsumablesCount(const GoodsLines &lines)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
        [](const GoodsLine &line) { return line.goodsType == GoodsLine::GoodsType::Consumables; }));
}

QString PrintedNumber(qint64 value)
{
    return NumberRules::GroupText(QString::number(value));
}

// Serves all three paper sizes of the consumables list, not just the 58 mm one.
QString frxReport_consum_R58mmGetValue(const PrintedListInput &input, const QString &VarName, int row)
{
    if (VarName == u"val_shopname")
        return input.shopName;
    if (VarName == u"val_date")
        return dateText(input.sellDate);
    // The names above do not depend on a row and are answered before this check, so headers get
    // their values whatever row is passed. From here on a row without a consumable line gives a
    // blank.
    const qsizetype index = ConsumableLineIndex(input.lines, row);
    if (index < 0)
        return kBlank;
    return lineValue(input.lines.at(index), VarName).value_or(kBlank);
}

// Serves all three paper sizes of the goods list. Here a row is directly an index into the lines,
// as goods of every type are printed.
QString frxReport_goods_R58mmGetValue(const PrintedListInput &input, const QString &VarName, int row)
{
    if (VarName == u"val_datetime")
        return dateText(input.sellDate) + kBlank + input.sellTime.toString(QStringLiteral("HH:mm"));
    if (VarName == u"val_shopname")
        return input.shopName;
    if (VarName == u"val_sendno")
        return input.sendNo;
    // Both totals are taken from the input as the caller filled them; they are not added up from
    // the lines here.
    if (VarName == u"val_totalcount")
        return PrintedNumber(input.totals.totalCount) + QStringLiteral("点");
    if (VarName == u"val_totalprice")
        return kYen + PrintedNumber(input.totals.sumTotal);
    // Guards the at() below, which must not be given an index outside the list. The names that
    // need no row have already been answered.
    if (row < 0 || row >= input.lines.size())
        return kBlank;
    const GoodsLine &line = input.lines.at(row);
    if (VarName == u"val_master_unitprice")
        return PrintedNumber(line.unitPrice);
    if (VarName == u"val_master_price")
        return kYen + PrintedNumber(line.linePrice);
    if (VarName == u"val_master_reduce")
        return line.reducedRate ? QStringLiteral("※") : kBlank;
    return lineValue(line, VarName).value_or(kBlank);
}

QString ConsumablesNotice()
{
    // The same notice in Japanese, English, Simplified Chinese, Traditional Chinese and Korean,
    // joined with an empty line between them. Both the receipt layout and the A4 layout print this
    // text, so a change here reaches all three papers.
    return QStringList {
        QStringLiteral(
            "日本を出国するまで、開封しないでください。なお、消費した場合には、消費税等を徴収されます。"),
        QStringLiteral(
            "Do not open the packaging until you have left Japan. Please note that if you consume this "
            "product while in Japan, you may be subject to pay consumption tax etc. ."),
        QStringLiteral("在离开日本之前，请不要开封。如果在日本已经消费的话，将被征收消费税等。"),
        QStringLiteral("在離開日本之前，請勿開封。如在日本有消費情形，將被課徵消費稅等。"),
        QStringLiteral(
            "일본을 출국할 때까지 개봉하지 마십시오. 또한,일본에 계신 기간 중 소비한 경우에는, 소비세 등이 "
            "징수됩니다."),
    }
        .join(QStringLiteral("\n\n"));
}

Report frxReport_consum_A4()
{
    Report report(QPageSize(QPageSize::A4), QMarginsF(20, 20, 20, 20));
    const qreal w = report.contentWidthMm();

    ReportBand pageHeader;
    boldText(pageHeader, QRectF(0, 0, w, kLine13), QStringLiteral("消耗品  品目および数量リスト"), 13,
        Qt::AlignHCenter);
    // Shares the title's line: the title is centred over the full width and the page number takes
    // the last 40 mm, so a longer title could run into it.
    pageHeader.addText(QRectF(w - 40, 0, 40, kLine13), QStringLiteral("Page.[PAGE#] / [TOTALPAGES#]"), 11,
        Qt::AlignRight | Qt::AlignVCenter);
    pageHeader.addText(QRectF(0, kLine13 + 3, w - 60, kLine13), QStringLiteral("販売場：[val_shopname]"), 13);
    pageHeader.addText(
        QRectF(w - 60, kLine13 + 3, 60, kLine13), QStringLiteral("販売日：[val_date]"), 13, Qt::AlignRight);
    pageHeader.heightMm = 2 * kLine13 + 6;
    report.setPageHeader(pageHeader);

    const qreal janWidth = 40;
    const qreal quantityWidth = 35;
    const qreal nameLeft = janWidth + 2;
    // The name column takes the rest, with 2 mm free on either side. With a content width of 170
    // mm it starts at 42 and is 170 - 42 - 35 - 2 = 91 wide, ending at 133, while the quantity
    // starts at 135.
    const qreal nameWidth = w - nameLeft - quantityWidth - 2;
    ReportBand columns;
    columns.addText(QRectF(0, 0, janWidth, kLine13), QStringLiteral("JAN CODE"), 13);
    columns.addText(QRectF(nameLeft, 0, nameWidth, kLine13), QStringLiteral("品目"), 13);
    columns.addText(
        QRectF(w - quantityWidth, 0, quantityWidth, kLine13), QStringLiteral("数量"), 13, Qt::AlignRight);
    columns.addRule(kLine13 + 0.5, 0, w);
    columns.heightMm = kLine13 + 2;
    report.setColumnHeader(columns);

    ReportBand row;
    // The same lefts and widths as in the column header, so the values stand under their headings;
    // change them in both bands.
    row.addText(QRectF(0, 0, janWidth, kLine13), QStringLiteral("[val_master_jancode]"), 13);
    growingText(row, QRectF(nameLeft, 0, nameWidth, kLine13), QStringLiteral("[val_master_goodsname]"), 13);
    row.addText(QRectF(w - quantityWidth, 0, quantityWidth, kLine13),
        QStringLiteral("[val_master_number][val_master_unit]"), 13, Qt::AlignRight);
    row.heightMm = kLine13 + 1;
    report.setRowBand(row);

    ReportBand pageFooter;
    pageFooter.addRule(1, 0, w);
    // The notice belongs to the page footer here, whereas the receipts carry it in the report
    // footer after the rows.
    growingText(pageFooter, QRectF(0, 3, w, kLine11), ConsumablesNotice(), 11).bold = true;
    report.setPageFooter(pageFooter);
    return report;
}

Report frxReport_consum_R58mm()
{
    return consumablesReceipt(58, 4);
}

Report frxReport_consum_R80mm()
{
    return consumablesReceipt(80, 5);
}

Report frxReport_goods_A4()
{
    Report report(QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10));
    const qreal w = report.contentWidthMm();

    ReportBand header;
    boldText(header, QRectF(0, 0, 38, kLine13), QStringLiteral("販売商品リスト"), 13, Qt::AlignVCenter);
    growingText(header, QRectF(38, 0, 60, kLine13), QStringLiteral("販売場：[val_shopname]"), 11).alignment
        = Qt::AlignLeft | Qt::AlignVCenter;
    header.addText(
        QRectF(99, 0, 45, kLine13), QStringLiteral("販売日時：[val_datetime]"), 11, Qt::AlignVCenter);
    header.addText(QRectF(w - 45, 0, 45, kLine13), QStringLiteral("送信番号：[val_sendno]"), 11,
        Qt::AlignRight | Qt::AlignVCenter);
    header.addBottomRule(0, w);
    header.heightMm = kLine13 + 1.5;
    report.setReportHeader(header);

    const qreal janWidth = 32;
    const qreal markWidth = 5;
    const qreal quantityWidth = 24;
    const qreal unitPriceWidth = 26;
    const qreal priceWidth = 28;
    const qreal nameLeft = janWidth + 1;
    // The name gets what the fixed columns leave: with a content width of 190 mm, 190 - 33 - 5 -
    // 24 - 26 - 28 = 74. The running x then passes over mark, quantity and unit price and ends
    // exactly at w - priceWidth, where the amount starts.
    const qreal nameWidth = w - nameLeft - markWidth - quantityWidth - unitPriceWidth - priceWidth;
    qreal x = nameLeft + nameWidth;
    ReportBand row;
    row.addText(
        QRectF(0, 0.5, janWidth, kLine13), QStringLiteral("JAN [val_master_jancode]"), 11, Qt::AlignVCenter);
    growingText(row, QRectF(nameLeft, 0.5, nameWidth, kLine13), QStringLiteral("[val_master_goodsname]"), 13);
    row.addText(
        QRectF(x, 0.5, markWidth, kLine13), QStringLiteral("[val_master_reduce]"), 13, Qt::AlignHCenter);
    x += markWidth;
    row.addText(QRectF(x, 0.5, quantityWidth, kLine13),
        QStringLiteral("[val_master_number][val_master_unit] "), 13, Qt::AlignRight);
    x += quantityWidth;
    row.addText(QRectF(x, 0.5, unitPriceWidth, kLine13), QStringLiteral("@[val_master_unitprice]"), 13,
        Qt::AlignRight);
    row.addText(QRectF(w - priceWidth, 0.5, priceWidth, kLine13), QStringLiteral("[val_master_price]"), 13,
        Qt::AlignRight);
    row.addBottomRule(0, w, 0.1);
    row.heightMm = kLine13 + 1.5;
    report.setRowBand(row);

    ReportBand footer;
    footer.addRule(0.5, 0, w);
    boldText(footer, QRectF(0, 2, 60, kLine13), QStringLiteral("※印：軽減税率対象商品"), 8, Qt::AlignVCenter);
    // Counting back from the right edge gives the left of the row's quantity column: with 190 mm,
    // 190 - 28 - 26 - 24 = 112, the same as 33 + 74 + 5 in the row. The totals thus line up with
    // the columns above.
    const qreal totalsLeft = w - priceWidth - unitPriceWidth - quantityWidth;
    boldText(
        footer, QRectF(totalsLeft, 2, quantityWidth, kLine13), QStringLiteral("合計"), 13, Qt::AlignRight);
    boldText(footer, QRectF(totalsLeft + quantityWidth, 2, unitPriceWidth, kLine13),
        QStringLiteral("[val_totalcount]"), 13, Qt::AlignRight);
    boldText(footer, QRectF(w - priceWidth, 2, priceWidth, kLine13), QStringLiteral("[val_totalprice]"), 13,
        Qt::AlignRight);
    footer.heightMm = 2 + kLine13;
    report.setReportFooter(footer);
    return report;
}

Report frxReport_goods_R58mm()
{
    return goodsReceipt(58);
}

Report frxReport_goods_R80mm()
{
    return goodsReceipt(80);
}

// Gives no report when the sale has no consumables, so callers must check the result before using
// it.
std::optional<Report> ConsumablesListReport(const PrintedListInput &input, int paperSize)
{
    const int count = ConsumablesCount(input.lines);
    if (count == 0)
        return std::nullopt;
    Report report = layoutFor(paperSize, frxReport_consum_A4, frxReport_consum_R58mm, frxReport_consum_R80mm);
    report.setRowCount(count);
    // The input is captured by value, so the report can still be filled after the caller's copy
    // has changed or gone.
    report.setValues(
        [input](const QString &name, int row) { return frxReport_consum_R58mmGetValue(input, name, row); });
    return report;
}

std::optional<Report> GoodsListReport(const PrintedListInput &input, int paperSize)
{
    // Without lines there is no report at all, rather than one with a header and zero totals.
    if (input.lines.isEmpty())
        return std::nullopt;
    Report report = layoutFor(paperSize, frxReport_goods_A4, frxReport_goods_R58mm, frxReport_goods_R80mm);
    // One row per line, in the order of the input, which matches the direct indexing in the value
    // function.
    report.setRowCount(int(input.lines.size()));
    report.setValues(
        [input](const QString &name, int row) { return frxReport_goods_R58mmGetValue(input, name, row); });
    return report;
}
