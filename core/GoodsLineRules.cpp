/*
 * Computes line prices and liquor tax in 64-bit integers, decides whether a line may be confirmed,
 * and supplies the texts shown to the clerk. Nothing is stored between calls. Both multiplications
 * of money go through saturatedProduct(), so an extreme input ends at a limit of the range, where
 * the price check refuses it, instead of wrapping into a plausible amount.
 */
#include "core/GoodsLineRules.h"

#include <limits>

namespace {

qint64 saturatedProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    // Overflow needs two non-zero factors, so their signs alone tell which limit was passed.
    return (a < 0) == (b < 0) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

qint64 GoodsLineRules::linePrice(qint64 unitPrice, qint64 quantity)
{
    return saturatedProduct(unitPrice, quantity);
}

std::optional<GoodsLineRules::Refusal> GoodsLineRules::confirmationRefusal(const GoodsLine &line)
{
    if (nameRefused(line.goodsName))
        return Refusal { doubleQuoteText(), true };
    if (line.goodsName.isEmpty())
        return Refusal { emptyNameText() };
    // Recomputed from unit price and quantity, so a stale line.linePrice cannot decide. Negative
    // amounts pass, down to -999,999,999.
    const qint64 price = linePrice(line.unitPrice, line.quantity);
    if (price == 0)
        return Refusal { zeroPriceText() };
    if (price > kMaxLinePrice || price < -kMaxLinePrice)
        return Refusal { priceRangeText() };
    if (line.liquor && !line.lqTaxExcluded)
        return Refusal { notTaxExcludedText() };
    return std::nullopt;
}

GoodsLineRules::LiquorRate GoodsLineRules::liquorRate(const QList<LiquorTaxBand> &bands, int alcoholTenths)
{
    for (const LiquorTaxBand &band : bands) {
        // Compared in tenths, upper end excluded: 155 lies in a band from 15 to 16 degrees (150 <=
        // 155 < 160), while 160 belongs to the next.
        if (qint64(band.alcoholMin) * 10 > alcoholTenths || alcoholTenths >= qint64(band.alcoholMax) * 10)
            continue;
        // The decimal is dropped for the formula: 155 counts as 15 degrees, so a threshold of 13
        // adds the progressive rate twice to the base rate.
        const qint64 degrees = alcoholTenths / 10;
        if (degrees < band.threshold)
            return { LiquorRate::Outcome::BelowThreshold, 0 };
        return { LiquorRate::Outcome::Computed,
            qint64(band.baseRate) + saturatedProduct(band.progressiveRate, degrees - band.threshold) };
    }
    return { LiquorRate::Outcome::NoBand, 0 };
}

qint64 GoodsLineRules::liquorTaxPerContainer(qint64 ratePerKl, qint64 capacityMl)
{
    // Multiplying first keeps the precision: 100,000 yen/kl × 720 ml = 72,000,000, which gives 72
    // yen.
    return saturatedProduct(ratePerKl, capacityMl) / 1'000'000;
}

qint64 GoodsLineRules::unitPriceWithoutLiquorTax(qint64 unitPrice, qint64 ratePerKl, qint64 capacityMl)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(unitPrice, liquorTaxPerContainer(ratePerKl, capacityMl), &result))
        return std::numeric_limits<qint64>::min();
    return result;
}

bool GoodsLineRules::nameRefused(const QString &goodsName)
{
    return goodsName.contains(QLatin1Char('"'));
}

QString GoodsLineRules::doubleQuoteText()
{
    return QStringLiteral("エラー：品名に「\"」は使用できません。");
}

QString GoodsLineRules::emptyNameText()
{
    return QStringLiteral("品名が未入力です");
}

QString GoodsLineRules::zeroPriceText()
{
    return QStringLiteral("金額が未入力です");
}

QString GoodsLineRules::priceRangeText()
{
    return QStringLiteral("金額が大きすぎます。\r\n1行の金額は-999,999,999円から999,999,999円までです。");
}

QString GoodsLineRules::notTaxExcludedText()
{
    return QStringLiteral("酒税抜価格になっていません。");
}

QString GoodsLineRules::noLiquorRateText()
{
    return QStringLiteral("酒税率算出不可：この品目分類とアルコール分の組み合わせでは算出できません。");
}

QString GoodsLineRules::liquorRateNoticeText()
{
    return QStringLiteral("「租税特別措置法第87条及び第87条の4」に関する軽減割合は反映してません。\r\n"
                          "該当する場合は正しい税率を必ず指定してください。");
}

QString GoodsLineRules::fiftyLinesText()
{
    return QStringLiteral(
        "修正の場合、物品情報は50件までとなります。\r\n取消データで相殺の上、再作成をお勧めします。");
}
