/*
 * Sums the confirmed goods lines and turns the sums into label texts and button states. decide()
 * works in a fixed order: totals, the verdict on the amounts, the two date warnings added to it,
 * then the mode, which may add to the texts or replace them. Registration is settled last because
 * it depends on the finished text: outside a cancellation, the word 不可 in the first label blocks
 * it, so the wording of the texts is part of the logic.
 */
#include "sales_desk/TaxFreeVerdict.h"

#include <cstdlib>

TaxFreeVerdict::Mode TaxFreeVerdict::modeFromText(const QString &sendFlag)
{
    if (sendFlag == QStringLiteral("修正"))
        return Mode::Modification;
    if (sendFlag == QStringLiteral("取消"))
        return Mode::Cancellation;
    if (sendFlag == QStringLiteral("確認"))
        return Mode::Viewing;
    return Mode::New;
}

QString TaxFreeVerdict::underMinimumText()
{
    return QStringLiteral("総合計が5,000円未満のため免税販売　不可");
}

QString TaxFreeVerdict::consumablesLimitText()
{
    return QStringLiteral("消耗品合計が500,000円以上のため免税販売　不可");
}

QString TaxFreeVerdict::combinedLimitText()
{
    return QStringLiteral("一般物品・消耗品合算して500,000円以上のため免税販売　不可。");
}

QString TaxFreeVerdict::allConsumablesText()
{
    return QStringLiteral("一般物品・消耗品合算して5,000円以上のため、\nすべて消耗品扱いになります。\n"
                          "すべて消耗品扱いにて梱包してください。");
}

QString TaxFreeVerdict::separatePackingText()
{
    return QStringLiteral("一般物品・消耗品　別梱包OK");
}

QString TaxFreeVerdict::consumablesPackingText()
{
    return QStringLiteral("全品　消耗品扱いにて梱包");
}

QString TaxFreeVerdict::generalPackingText()
{
    return QStringLiteral("全品　一般品扱いにて梱包");
}

QString TaxFreeVerdict::sellableText()
{
    return QStringLiteral("免税販売　可能");
}

QString TaxFreeVerdict::sixMonthText(bool fullWidthParentheses)
{
    return fullWidthParentheses ? QStringLiteral("上陸より6カ月（184日）を過ぎているため免税販売　不可")
                                : QStringLiteral("上陸より6カ月(184日)を過ぎているため免税販売　不可");
}

QString TaxFreeVerdict::certificateText()
{
    return QStringLiteral("証明書類：入国日の6カ月前の日以降に発行された書類でないため免税不可");
}

QString TaxFreeVerdict::modificationText()
{
    // Holds no 不可, so this hint by itself does not stop a modification from being registered.
    return QStringLiteral(
        "金額の修正等で登録ができなくなった場合は\n取消データで相殺の上、再作成してください。");
}

QString TaxFreeVerdict::cancellationText()
{
    return QStringLiteral("取消データ作成");
}

TaxFreeVerdict::Totals TaxFreeVerdict::totalsOf(const GoodsLines &lines)
{
    Totals totals;
    for (const GoodsLine &line : lines) {
        if (line.state != GoodsLine::State::Set)
            continue;
        ++totals.confirmedLines;
        totals.sumTotal += line.linePrice;
        totals.totalCount += line.quantity;
        // Whatever is not General counts as consumable, so the two sums always add up to sumTotal.
        if (line.goodsType == GoodsLine::GoodsType::General) {
            totals.generalTotal += line.linePrice;
        } else {
            totals.consumTotal += line.linePrice;
            ++totals.consumableLines;
        }
        // Liquor is a share of the sums above, not an addition to them.
        if (line.liquor) {
            totals.lqTotal += line.linePrice;
            totals.lqTotalNum += line.lqBottles;
        }
    }
    return totals;
}

namespace {

// Rules 2 to 8: the verdict on the amounts alone.
TaxFreeVerdict::Texts amountVerdict(qint64 s, qint64 g, qint64 k)
{
    using V = TaxFreeVerdict;
    const auto both = [](const QString &text, bool red) { return V::Texts { text, text, red }; };
    // Also reached when lines cancel out, such as 6,000 and -6,000.
    if (s == 0)
        return {};
    if (s < V::kMinimum)
        return both(V::underMinimumText(), true);
    // Only consumables have a ceiling of their own: general goods alone for 600,000 pass,
    // consumables alone for exactly 500,000 do not.
    if (k >= V::kCeiling && g == 0)
        return both(V::consumablesLimitText(), true);
    // 300,000 of general goods and 200,000 of consumables are refused together, though neither
    // reaches the ceiling alone.
    if (g + k >= V::kCeiling && g > 0 && k > 0)
        return both(V::combinedLimitText(), true);
    // The sum has reached the minimum but one kind has not: 3,000 general and 4,000 consumable
    // make 7,000, all packed as consumables. With 6,000 and 5,000 the next rule applies instead.
    if ((g < V::kMinimum || k < V::kMinimum) && g != 0 && k > 0)
        return { V::allConsumablesText(), V::sellableText(), false };
    if (g > 0 && k > 0)
        return { V::separatePackingText(), V::sellableText(), false };
    if (k > 0)
        return { V::consumablesPackingText(), V::sellableText(), false };
    if (g > 0)
        return { V::generalPackingText(), V::sellableText(), false };
    return {};
}

// A further line; no empty first line when the amounts said nothing.
void appendLine(QString &text, const QString &line)
{
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += line;
}

} // namespace

TaxFreeVerdict::Result TaxFreeVerdict::decide(const Input &input)
{
    Result result;
    if (!input.hasLines)
        return result; // the labels keep their texts, nothing is registrable or printable

    result.totals = totalsOf(input.lines);
    const Totals &t = result.totals;
    if (input.receiptAutoFill && t.confirmedLines > 0)
        result.receiptSum = t.sumTotal;

    Texts texts = amountVerdict(t.sumTotal, t.generalTotal, t.consumTotal);
    // The first label gathers every warning, while the second holds one line and is overwritten.
    // When both warnings apply, it ends up with the certificate text.
    if (input.sixMonthShown) {
        appendLine(texts.statusLabel, sixMonthText(true));
        texts.statusLabel2 = sixMonthText(false);
        texts.red = true;
    }
    if (input.certificateTooOldShown) {
        appendLine(texts.statusLabel, certificateText());
        texts.statusLabel2 = certificateText();
        texts.red = true;
    }
    switch (input.mode) {
    case Mode::Modification:
        appendLine(texts.statusLabel, modificationText());
        break;
    case Mode::Cancellation:
        // Replaces the verdict and warnings, as a cancellation may be registered whatever the
        // amounts are.
        texts = { cancellationText(), cancellationText(), true };
        break;
    case Mode::Viewing:
        // Blank texts contain no 不可, so the send condition has to exclude this mode by name.
        texts = { QString(), QString(), true };
        break;
    case Mode::New:
        break;
    }
    result.goodsPrintEnabled = t.confirmedLines > 0;
    result.consumPrintEnabled = t.consumableLines > 0;

    // A record without goods is never stored, and the browse mode stores nothing.
    bool send = input.mode == Mode::Cancellation
        || (!texts.statusLabel.contains(QStringLiteral("不可")) && !input.sixMonthShown
            && input.mode != Mode::Viewing);
    // Binds cancellations too, which skip the text test above.
    send = send && t.confirmedLines > 0 && !input.browseMode;
    result.sendEnabled = send;
    result.texts = texts;
    return result;
}

qint64 LandingToSaleDays(const QDate &landing, const QDate &sale)
{
    // A landing after the sale counts like one before it. QDate gives 0 when either date is
    // invalid, so such a pair never counts as too long ago.
    return std::llabs(landing.daysTo(sale));
}

bool LandingTooLongAgo(const QDate &landing, const QDate &sale)
{
    // In a common year, landing on 1 January passes for a sale on 3 July (183 days) and fails on 4
    // July (184).
    return LandingToSaleDays(landing, sale) >= 184;
}
