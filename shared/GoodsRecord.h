#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <optional>

// One row of GOODS_TABLE of the goods database, as both programs read it: texts without their
// trailing blanks, numbers that may be NULL (an imported empty cell; the sales desk reads it as 0,
// value_or(0)), the unit "個" when empty. TAX_1, TAXFREE_GOODS_TYPE and TAXFREE_LQINDIVIDUAL hold
// the editor's list position as a code: among TAX_TABLE by CODE from 0, GOODSTYPE_TABLE by code
// from 1 and LQINDIVIDUAL_TABLE by code from 0.
struct GoodsRecord {
    std::optional<int> ser; // assigned by the database on insert
    QString janCode; // 13 digits, or 8
    QString goodsCode;
    QString goodsName;
    QString makerName;
    QString secCatCode;
    QString secColorCode;
    std::optional<int> price1; // cost price before consumption tax
    std::optional<int> price2; // selling price before consumption tax
    QString suppCode;
    QString suppName;
    QString tax1; // "0" standard rate, "1" reduced rate
    QString goodsUnitName = QStringLiteral("個");
    QString taxfreeGoodsType; // "1" general goods, "2" consumables
    QString taxfreeLqIndividual; // "1" carries liquor tax
    QString taxfreeLqCode;
    std::optional<double> taxfreeLqAlcohol;
    std::optional<int> taxfreeLqTaxRate; // -1: to be computed by the reader
    std::optional<int> taxfreeLqCapacity;
    std::optional<int> taxfreeLqPrice; // -1: to be computed by the reader
    QDateTime updateTime;

    bool reducedRate() const { return tax1 == QLatin1String("1"); }
    bool carriesLiquorTax() const { return taxfreeLqIndividual == QLatin1String("1"); }
    bool lqTaxRateToCompute() const { return taxfreeLqTaxRate == -1; }
    bool lqPriceToCompute() const { return taxfreeLqPrice == -1; }
};

// The unit a goods line shows: the stored unit, "個" when it is NULL, empty or blank.
QString GoodsUnitNameOrDefault(const QString &stored);

// Reads a row of "select * from GOODS_TABLE"; a column the table lacks (an older goods database
// without GOODS_UNIT_NAME) reads as empty, the unit as "個".
GoodsRecord ReadGoodsRecord(const QSqlRecord &row);

// The first row whose JAN code equals the code with surrounding blanks removed (trailing blanks of
// the fixed-width column do not count), read in the connection's current transaction or its own.
// Raises AppError when the statement fails.
std::optional<GoodsRecord> FindGoodsByJan(QSqlDatabase goods, const QString &janCode);
