#pragma once

#include "shared/GoodsRecord.h"
#include "shared/LiquorTaxBand.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules the CSV import applies to one row of its grid. A grid row has 20 columns: column 0 the
// row number, columns 1-19 the fields of the file in their order (JAN code first).
//
// The entry window computes the same check digit, in-store code, liquor-tax rate and price
// (JanCodeCheck, GetInStoreCode, GetlqTaxRate, GetlqPrice). Here they are plain functions over
// values the caller has read once per file; janCodeCheck, lqTaxRate and lqPrice compute exactly
// what those routines compute, so one of the two can serve both.
namespace GoodsImportRules {

constexpr int kColumns = 20;
enum Column {
    ColNumber = 0,
    ColJan = 1,
    ColGoodsName = 3,
    ColPrice1 = 9,
    ColPrice2 = 10,
    ColLqCode = 15,
    ColLqAlcohol = 16,
    ColLqTaxRate = 17,
    ColLqCapacity = 18,
    ColLqPrice = 19,
};

// True when the JAN code (13 digits, or 8) has the right check digit; `corrected` receives the code
// with the right digit, and stays empty when the code is malformed.
bool janCodeCheck(const QString &code, QString *corrected);

// A 32-bit integer written in decimal digits with an optional sign (blanks around it allowed).
std::optional<int> integerOf(const QString &text);

// The rate in yen per kilolitre for this degree, or none when no band gives one (no band holds the
// degree, or the degree lies below the threshold of the band that does).
std::optional<qint64> lqTaxRate(const QList<LiquorTaxBand> &bands, int alcoholDegrees);
// Price without liquor tax: price − trunc(rate ÷ 1,000,000 × capacity).
qint64 lqPrice(qint64 price2, qint64 ratePerKl, qint64 capacityMl);

// The two "-1" computations of one read row, in place: the rate when it is "-1" and the degree an
// integer (kept "-1" when no rate can be computed), then the price when it is "-1", the selling
// price, rate and capacity are integers and the rate is known (not -1).
void computeLiquorValues(QStringList &row, const QList<LiquorTaxBand> &bands);

// Why a row cannot be stored, with the grid column (1-19) it lies in.
struct RowFault {
    int column = 0;
    QString text;
};
// Checks one grid row for the goods table (numbers of fields 9, 10 and 16-19, the widths of the
// text columns, and the JAN check digit when `checkDigit`). The empty JAN code is refused by the
// caller, which words that message itself.
std::optional<RowFault> checkRow(const QStringList &row, bool checkDigit);
// The goods record of a checked row: texts as they stand (empty, never null), empty numbers null.
GoodsRecord recordOf(const QStringList &row);

} // namespace GoodsImportRules
