#pragma once

#include "core/GoodsLine.h"
#include "shared/LiquorTaxBand.h"

#include <QList>
#include <QString>
#include <optional>

// The arithmetic and checks of one goods line, without a window: the line price, the checks of its
// confirmation ("SET") in their order, the state after a change, the liquor-tax rate of a band and
// the liquor tax of one container. All money is 64-bit and nothing wraps.
class GoodsLineRules {
public:
    // The largest line price a purchase record holds, either sign.
    static constexpr qint64 kMaxLinePrice = 999'999'999;

    // unitPrice × quantity; saturates at the 64-bit range instead of wrapping.
    static qint64 linePrice(qint64 unitPrice, qint64 quantity);

    struct Refusal {
        QString text;
        bool plainBox = false; // shown as a plain message box, not a titled information dialog
    };
    // Why "SET" refuses the line (its price recomputed first), checked in this order: a double quote
    // in the name, an empty name, a price of 0, a price beyond ±kMaxLinePrice, a liquor line whose
    // unit price is not without liquor tax. None when the line may be confirmed.
    static std::optional<Refusal> confirmationRefusal(const GoodsLine &line);
    // A goods name that a line refuses to confirm whatever else it holds: one with a double quote.
    static bool nameRefused(const QString &goodsName);

    // The state after a real change of one of the line's values.
    static GoodsLine::State stateAfterChange(bool edited)
    {
        return edited ? GoodsLine::State::Change : GoodsLine::State::Input;
    }

    struct LiquorRate {
        enum class Outcome {
            Computed, // `rate` is the new rate
            BelowThreshold, // the deciding band's threshold is above the whole degrees: keep the rate
            NoBand, // no band holds the degree
        };
        Outcome outcome = Outcome::NoBand;
        qint64 rate = 0;
    };
    // The first band with min <= degree < max (the degree with its decimal) decides; its formula
    // uses the whole degrees.
    static LiquorRate liquorRate(const QList<LiquorTaxBand> &bands, int alcoholTenths);

    // rate (yen/kl) × capacity (ml) ÷ 1,000,000 in integers, truncated toward zero.
    static qint64 liquorTaxPerContainer(qint64 ratePerKl, qint64 capacityMl);
    static qint64 unitPriceWithoutLiquorTax(qint64 unitPrice, qint64 ratePerKl, qint64 capacityMl);

    static QString doubleQuoteText();
    static QString emptyNameText();
    static QString zeroPriceText();
    static QString priceRangeText();
    static QString notTaxExcludedText();
    static QString noLiquorRateText();
    static QString liquorRateNoticeText();
    static QString fiftyLinesText();
};
