#pragma once

#include "core/GoodsLine.h"
#include "shared/Report.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The consumables list and the goods list: their six layouts, the values they print and the choice
// of layout by the paper setting. Plain functions over the sale's values, so nothing here needs a
// window.

// The sale's totals as the verdict keeps them.
struct PrintedListTotals {
    qint64 totalCount = 0; // total quantity
    qint64 sumTotal = 0; // the whole sale

    // The totals of the lines themselves, for when no verdict hands its own in.
    static PrintedListTotals ofLines(const GoodsLines &lines);
};

// What the two lists print.
struct PrintedListInput {
    GoodsLines lines; // the goods lines above the entry line, in screen order
    QString shopName;
    QDate sellDate;
    QTime sellTime;
    QString sendNo; // the send number of the last stored part
    PrintedListTotals totals;
};

enum class PaperLayout { A4, Receipt58mm, Receipt80mm };
// [Printer] PaperSize: 0 A4, 1 the 58 mm receipt, any other the 80 mm receipt.
PaperLayout PaperLayoutFor(int paperSize);

// The position in `lines` of the row-th consumable line (from 0), counting every line whatever its
// state; -1 when there is none.
qsizetype ConsumableLineIndex(const GoodsLines &lines, int row);
int ConsumablesCount(const GoodsLines &lines);

// A number as its field shows it: thousands grouped.
QString PrintedNumber(qint64 value);

// The value of a variable of the consumables list for its row; " " for an unknown variable or a row
// that does not exist.
QString frxReport_consum_R58mmGetValue(const PrintedListInput &input, const QString &VarName, int row);
// The same for the goods list, whose rows are all goods lines.
QString frxReport_goods_R58mmGetValue(const PrintedListInput &input, const QString &VarName, int row);

// The six layouts, without rows or values.
Report frxReport_consum_A4();
Report frxReport_consum_R58mm();
Report frxReport_consum_R80mm();
Report frxReport_goods_A4();
Report frxReport_goods_R58mm();
Report frxReport_goods_R80mm();

// The notice on the package of consumables, in five languages.
QString ConsumablesNotice();

// The list for the paper with its rows and values; nullopt when it has nothing to print (no
// consumable line, or no goods line).
std::optional<Report> ConsumablesListReport(const PrintedListInput &input, int paperSize);
std::optional<Report> GoodsListReport(const PrintedListInput &input, int paperSize);
