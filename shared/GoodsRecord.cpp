/*
 * Turns a row of the goods table into a GoodsRecord and looks goods up by JAN code.
 * FindGoodsByJan() runs the query and hands its row to ReadGoodsRecord(), which reads columns by
 * name through the small helpers, so a selection that lacks some columns still gives a record.
 */
#include "shared/GoodsRecord.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Removes spaces at the end only, such as the padding of CHAR columns; leading blanks and other
// white space stay.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QString textOf(const QSqlRecord &row, const char *column)
{
    const int i = row.indexOf(QLatin1String(column));
    return i < 0 ? QString() : withoutTrailingBlanks(row.value(i).toString());
}

// Empty for a missing column as well as for NULL, so a stored 0 remains distinct from no value.
std::optional<int> intOf(const QSqlRecord &row, const char *column)
{
    const int i = row.indexOf(QLatin1String(column));
    if (i < 0 || row.isNull(i))
        return std::nullopt;
    return row.value(i).toInt();
}

std::optional<double> doubleOf(const QSqlRecord &row, const char *column)
{
    const int i = row.indexOf(QLatin1String(column));
    if (i < 0 || row.isNull(i))
        return std::nullopt;
    return row.value(i).toDouble();
}

} // namespace

QString GoodsUnitNameOrDefault(const QString &stored)
{
    const QString unit = stored.trimmed();
    // The trimmed copy only decides whether there is a name: "  " gives the default, while " kg "
    // gives " kg" with its leading blank.
    return unit.isEmpty() ? QStringLiteral("個") : withoutTrailingBlanks(stored);
}

GoodsRecord ReadGoodsRecord(const QSqlRecord &row)
{
    GoodsRecord goods;
    goods.ser = intOf(row, "SER");
    goods.janCode = textOf(row, "JAN_CODE");
    goods.goodsCode = textOf(row, "GOODS_CODE");
    goods.goodsName = textOf(row, "GOODS_NAME");
    goods.makerName = textOf(row, "MAKER_NAME");
    goods.secCatCode = textOf(row, "SEC_CAT_CODE");
    goods.secColorCode = textOf(row, "SEC_COLOR_CODE");
    goods.price1 = intOf(row, "PRICE1");
    goods.price2 = intOf(row, "PRICE2");
    goods.suppCode = textOf(row, "SUPP_CODE");
    goods.suppName = textOf(row, "SUPP_NAME");
    goods.tax1 = textOf(row, "TAX_1");
    goods.goodsUnitName = GoodsUnitNameOrDefault(textOf(row, "GOODS_UNIT_NAME"));
    goods.taxfreeGoodsType = textOf(row, "TAXFREE_GOODS_TYPE");
    goods.taxfreeLqIndividual = textOf(row, "TAXFREE_LQINDIVIDUAL");
    goods.taxfreeLqCode = textOf(row, "TAXFREE_LQCODE");
    goods.taxfreeLqAlcohol = doubleOf(row, "TAXFREE_LQALCOHOL");
    goods.taxfreeLqTaxRate = intOf(row, "TAXFREE_LQTAXRATE");
    goods.taxfreeLqCapacity = intOf(row, "TAXFREE_LQCAPACITY");
    goods.taxfreeLqPrice = intOf(row, "TAXFREE_LQPRICE");
    // Without the column, updateTime keeps its default value.
    const int updated = row.indexOf(QLatin1String("UPDATETIME"));
    if (updated >= 0)
        goods.updateTime = row.value(updated).toDateTime();
    return goods;
}

std::optional<GoodsRecord> FindGoodsByJan(QSqlDatabase goods, const QString &janCode)
{
    QSqlQuery query(goods);
    query.setForwardOnly(true);
    SqlPrepare(query, QStringLiteral("SELECT * FROM GOODS_TABLE WHERE JAN_CODE = ?"));
    query.addBindValue(janCode.trimmed());
    SqlExec(query);
    // Only the first row is used; the query sets no order, so which one that is among duplicates
    // is undefined.
    if (!query.next())
        return std::nullopt;
    return ReadGoodsRecord(query.record());
}
