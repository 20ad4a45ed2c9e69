/*
 * Checks and completes what a goods entry window holds, sending reads and writes to the goods
 * database and code lookups to that or the local tables. A typed JAN code is judged by stored rows
 * and its check digit, a liquor tax rate is worked out from local bands, and a row is then
 * inserted or updated. Calling up a row runs the other way, turning stored text into list
 * positions and names. Local reads go through openLocal first, so a dead connection is reopened or
 * reported before any query.
 */
#include "goods_editor/GoodsEntryRules.h"

#include "core/GoodsLineRules.h"
#include "core/KestrelDatabase.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

#include <cmath>

namespace {

// A code column's list position; a value that is not a whole number stops the call-up.
int positionOf(const QString &text, const char *column)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Blank text fails toInt too, so an empty column raises just as letters do, while padding
    // around a number is harmless.
    if (!ok)
        throw AppError(QStringLiteral("%1 の「%2」は数値ではありません。").arg(QLatin1String(column), text));
    return value;
}

// Only the row's code is cut to `length`; the searched code must match that prefix whole. With
// length 2, a row "012" answers to "01" but not to "012".
template <typename Rows> QString nameOf(const Rows &rows, const QString &code, int length)
{
    if (code.isEmpty())
        return {};
    for (const auto &row : rows)
        if (row.code.left(length) == code)
            return row.name;
    return {};
}

} // namespace

GoodsEntryRules::GoodsEntryRules(const QString &goodsConnection, const QString &localConnection)
    : m_goods(goodsConnection)
    , m_local(localConnection)
    , m_localConnection(localConnection)
{
}

bool GoodsEntryRules::JanCodeCheck(const QString &code, QString &corrected)
{
    return CheckJanDigit(code, corrected);
}

bool GoodsEntryRules::JanCodeCheck(const QString &code)
{
    QString corrected;
    return CheckJanDigit(code, corrected);
}

GoodsEntryRules::JanState GoodsEntryRules::duplicateCheck(const QString &janCode)
{
    // The lookup comes first, so a stored code with a wrong check digit gives Duplicate, not
    // Error. No SER is taken, so a row's own code counts as Duplicate as well.
    if (m_goods.findByJan(janCode))
        return JanState::Duplicate;
    return JanCodeCheck(janCode) ? JanState::Ok : JanState::Error;
}

QString GoodsEntryRules::GetInStoreCode(int count)
{
    return m_goods.inStoreCode(count);
}

std::optional<qint64> GoodsEntryRules::RateFromBands(const QList<LiquorTaxBand> &bands, double alcohol)
{
    // The goods lines' rule, on the degree in tenths (the field holds one decimal).
    const GoodsLineRules::LiquorRate rate = GoodsLineRules::liquorRate(bands, int(std::lround(alcohol * 10)));
    // None stays distinct from a computed rate of 0 here; GetlqTaxRate is where the two merge.
    if (rate.outcome != GoodsLineRules::LiquorRate::Outcome::Computed)
        return std::nullopt;
    return rate.rate;
}

void GoodsEntryRules::openLocal()
{
    KestrelDatabase::answeringConnection(m_localConnection);
}

std::optional<qint64> GoodsEntryRules::lqTaxRate(const QString &lqCode, double alcohol)
{
    openLocal();
    return RateFromBands(m_local.lqTaxBands(lqCode), alcohol);
}

qint64 GoodsEntryRules::GetlqTaxRate(const QString &lqCode, double alcohol)
{
    // Kept outside the try: a stopped connection still raises, and only a failure in reading the
    // bands becomes 0.
    openLocal();
    try {
        return RateFromBands(m_local.lqTaxBands(lqCode), alcohol).value_or(0);
    } catch (const AppError &) {
        return 0;
    }
}

qint64 GoodsEntryRules::GetlqPrice(qint64 price2, qint64 taxRate, qint64 capacity)
{
    return GoodsLineRules::unitPriceWithoutLiquorTax(price2, taxRate, capacity);
}

int GoodsEntryRules::registerGoods(std::optional<int> ser, const GoodsRecord &goods)
{
    if (!ser)
        return m_goods.insertGoods(goods);
    // Raises when the row is gone, so the SER below is returned only after a real update.
    m_goods.updateGoods(*ser, goods);
    return *ser;
}

CalledUpGoods GoodsEntryRules::callUp(int ser)
{
    const std::optional<GoodsRecord> row = m_goods.findBySer(ser);
    if (!row)
        throw AppError(QStringLiteral("商品データが見つかりません。"));
    CalledUpGoods called;
    called.goods = *row;
    called.taxPosition = positionOf(row->tax1, "TAX_1");
    // The stored type is one above its list position: "1" gives 0, and "0" gives -1.
    called.goodsTypePosition = positionOf(row->taxfreeGoodsType, "TAXFREE_GOODS_TYPE") - 1;
    called.lqIndividualPosition = positionOf(row->taxfreeLqIndividual, "TAXFREE_LQINDIVIDUAL");
    called.secCatName = CatNameLookup(row->secCatCode);
    called.secColorName = ColorNameLookup(row->secColorCode);
    called.lqCodeName = lqCodeNameLookup(row->taxfreeLqCode);
    return called;
}

bool GoodsEntryRules::deleteGoods(int ser)
{
    return m_goods.deleteGoods(ser);
}

QString GoodsEntryRules::quotedNameWarning(const QString &goodsName)
{
    if (!GoodsLineRules::nameRefused(goodsName))
        return {};
    return QStringLiteral("品名に「\"」が含まれています。\r\n"
                          "Kestrelではこの品名の商品行を確定できません。\r\n\r\n"
                          "このまま登録しますか？");
}

QString GoodsEntryRules::vanishedRowText(int ser)
{
    return QStringLiteral("削除する商品（Ser:%1）は見つかりませんでした。\r\n"
                          "他のPCで既に削除されています。一覧を更新しました。")
        .arg(ser);
}

QString GoodsEntryRules::CatNameLookup(const QString &code)
{
    return nameOf(m_goods.secCategories(), code, 2);
}

QString GoodsEntryRules::ColorNameLookup(const QString &code)
{
    return nameOf(m_goods.secColors(), code, 2);
}

QString GoodsEntryRules::SuppNameLookup(const QString &code)
{
    if (code == QLatin1String("77777"))
        return {};
    return nameOf(m_goods.suppliers(), code, 5);
}

QString GoodsEntryRules::lqCodeNameLookup(const QString &code)
{
    // Tested before openLocal, so goods without a liquor code can be called up while the local
    // database is down.
    if (code.isEmpty())
        return {};
    openLocal();
    return nameOf(m_local.lqCodes(), code, 3);
}
