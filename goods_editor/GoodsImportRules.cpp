/*
 * Decides whether the texts of a grid row may be stored and turns them into a goods record.
 * checkRow has to pass before recordOf is used: both parse with integerOf and tenthsOf, but
 * recordOf leaves a number it cannot read unset instead of reporting it. computeLiquorValues works
 * on the row's texts too, replacing "-1" with values computed from the caller's tax bands and the
 * row's other cells.
 */
#include "goods_editor/GoodsImportRules.h"

#include "core/GoodsLineRules.h"
#include "shared/TextHelpers.h"

#include <QRegularExpression>
#include <limits>

namespace GoodsImportRules {

namespace {

// Compared as exact text: " -1" or "-01" in a cell does not ask for a computed value.
const QString kMinusOne = QStringLiteral("-1");

// The character widths of the text columns of GOODS_TABLE, by grid column; 0 for a number column.
constexpr int kWidths[kColumns] = { 0, 13, 50, 50, 50, 5, 50, 2, 2, 0, 0, 5, 1, 1, 1, 3, 0, 0, 0, 0 };

// NUMERIC(9,1) in tenths: at most nine digits.
constexpr qint64 kMaxAlcoholTenths = 999'999'999;

// A column past the end of a short row reads as a null string; the record gets an empty one
// instead.
QString nonNull(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// A decimal with at most one place kept (rounded half away from zero, as the database does), in
// tenths; none when the text is not such a number or too large for NUMERIC(9,1).
std::optional<qint64> tenthsOf(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // The pattern lets both digit groups be empty, so "." or a lone sign matches and is refused
    // here, while "5." and ".5" pass.
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString decimals = match.captured(3);
    const QString digits = whole.isEmpty() ? QStringLiteral("0") : whole;
    // Twelve digits times ten still fit in 64 bits. Leading zeros count towards the twelve.
    if (digits.size() > 12)
        return std::nullopt;
    qint64 tenths = digits.toLongLong() * 10;
    if (!decimals.isEmpty())
        tenths += decimals.at(0).digitValue();
    // The second decimal alone decides the rounding, and the sign is applied last, so halves go
    // away from zero: "12.35" gives 123, then 124, and "-12.35" gives -124.
    if (decimals.size() > 1 && decimals.at(1).digitValue() >= 5)
        ++tenths;
    if (tenths > kMaxAlcoholTenths)
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -tenths : tenths;
}

// Widths count characters, as the UTF8 columns do: a pair of surrogates is one.
qsizetype characters(const QString &text)
{
    qsizetype count = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --count;
    return count;
}

QString tooLongText(int width)
{
    return QStringLiteral("文字数が多すぎます（%1文字まで）").arg(width);
}

QString notIntegerText(const QString &text)
{
    return QStringLiteral("\"%1\" は整数ではありません").arg(text);
}

} // namespace

bool janCodeCheck(const QString &code, QString *corrected)
{
    QString right;
    const bool ok = CheckJanDigit(code, right);
    if (corrected)
        *corrected = right;
    return ok;
}

std::optional<int> integerOf(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d{1,18}\\s*$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Eighteen digits cannot overflow 64 bits, so the range test below sees the true value:
    // "3000000000" gets this far and is refused there.
    const qint64 value = text.trimmed().toLongLong();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<qint64> lqTaxRate(const QList<LiquorTaxBand> &bands, int alcoholDegrees)
{
    const GoodsLineRules::LiquorRate rate = GoodsLineRules::liquorRate(bands, alcoholDegrees * 10);
    if (rate.outcome != GoodsLineRules::LiquorRate::Outcome::Computed)
        return std::nullopt;
    return rate.rate;
}

qint64 lqPrice(qint64 price2, qint64 ratePerKl, qint64 capacityMl)
{
    return GoodsLineRules::unitPriceWithoutLiquorTax(price2, ratePerKl, capacityMl);
}

void computeLiquorValues(QStringList &row, const QList<LiquorTaxBand> &bands)
{
    if (row.size() < kColumns)
        return;
    // The rate comes first because the price below reads it back from the row. A degree such as
    // "15.5" is no integer, so the rate stays "-1", and a price of "-1" then stays as well.
    if (row.at(ColLqTaxRate) == kMinusOne) {
        if (const auto degrees = integerOf(row.at(ColLqAlcohol)))
            if (const auto rate = lqTaxRate(bands, *degrees))
                row[ColLqTaxRate] = QString::number(*rate);
    }
    if (row.at(ColLqPrice) == kMinusOne) {
        const auto price = integerOf(row.at(ColPrice2));
        const auto rate = integerOf(row.at(ColLqTaxRate));
        const auto capacity = integerOf(row.at(ColLqCapacity));
        if (price && rate && capacity && *rate != -1)
            row[ColLqPrice] = QString::number(lqPrice(*price, *rate, *capacity));
    }
}

std::optional<RowFault> checkRow(const QStringList &row, bool checkDigit)
{
    // Columns are checked from left to right and the first fault ends the check. Column 0, the row
    // number, is left out; a column missing from a short row reads as empty.
    for (int column = 1; column < kColumns; ++column) {
        const QString cell = row.value(column);
        if (kWidths[column] > 0 && characters(cell) > kWidths[column])
            return RowFault { column, tooLongText(kWidths[column]) };
        switch (column) {
        case ColPrice2:
            if (cell.isEmpty())
                return RowFault { column, QStringLiteral("売価（税抜）が空白です") };
            // Once known to be filled in, the selling price takes the same integer test as the
            // other number columns, which may be empty.
            [[fallthrough]];
        case ColPrice1:
        case ColLqTaxRate:
        case ColLqCapacity:
        case ColLqPrice:
            if (!cell.isEmpty() && !integerOf(cell))
                return RowFault { column, notIntegerText(cell) };
            break;
        case ColLqAlcohol:
            if (!cell.isEmpty() && !tenthsOf(cell))
                return RowFault { column,
                    QStringLiteral("\"%1\" はアルコール分の数値ではありません").arg(cell) };
            break;
        default:
            break;
        }
    }
    // Comes after the columns, so a wrong width or number anywhere in the row is reported before a
    // wrong check digit.
    if (checkDigit && !janCodeCheck(row.value(ColJan), nullptr))
        return RowFault { ColJan,
            row.value(ColJan)
                + QStringLiteral(" JANコード　チェックデジットエラー　JANコードの形式を満たしていません。") };
    return std::nullopt;
}

GoodsRecord recordOf(const QStringList &row)
{
    auto text = [&row](int column) { return nonNull(row.value(column)); };
    auto number = [&row](int column) -> std::optional<int> {
        return row.value(column).isEmpty() ? std::nullopt : integerOf(row.value(column));
    };
    GoodsRecord goods;
    goods.janCode = text(1);
    goods.goodsCode = text(2);
    goods.goodsName = text(3);
    goods.makerName = text(4);
    goods.suppCode = text(5);
    goods.suppName = text(6);
    goods.secCatCode = text(7);
    goods.secColorCode = text(8);
    goods.price1 = number(ColPrice1);
    goods.price2 = number(ColPrice2);
    goods.goodsUnitName = text(11);
    goods.tax1 = text(12);
    goods.taxfreeGoodsType = text(13);
    goods.taxfreeLqIndividual = text(14);
    goods.taxfreeLqCode = text(ColLqCode);
    // Goes through tenths so that the record holds the rounded degree: "12.35" becomes 124 and
    // then 12.4.
    if (const auto tenths = tenthsOf(row.value(ColLqAlcohol)); tenths && !row.value(ColLqAlcohol).isEmpty())
        goods.taxfreeLqAlcohol = double(*tenths) / 10.0;
    goods.taxfreeLqTaxRate = number(ColLqTaxRate);
    goods.taxfreeLqCapacity = number(ColLqCapacity);
    goods.taxfreeLqPrice = number(ColLqPrice);
    return goods;
}

} // namespace GoodsImportRules
