#pragma once

#include <QtGlobal>
#include <optional>

// The unit price without consumption tax from a price that includes it: price × 100 / (100 + rate),
// kept as an exact quotient and remainder in 64-bit integers and rounded by the inverse of the rule
// the shop uses when it adds tax. A negative price is rounded as the mirror of its positive.
class TaxPriceRule {
public:
    // Which rate applies; None divides by 1.
    enum class RateChoice { None = -1, Standard = 0, Reduced = 1 };
    // How the shop rounds when it adds tax, as the item index of "切捨て", "四捨五入", "切上げ".
    enum class Rounding { Truncate = 0, Round = 1, RoundUp = 2 };

    static constexpr int kMinRate = 0;
    static constexpr int kMaxRate = 100;

    TaxPriceRule(int standardRate, int reducedRate, Rounding rounding);

    // The rate in whole percent for the choice; 0 for None.
    int rate(RateChoice choice) const;
    // The unit price without tax; nullopt when the chosen rate is outside 0 to 100.
    std::optional<qint64> unitPrice(qint64 priceWithTax, RateChoice choice) const;

    // The same for one rate. With a rate in 0 to 100 the result is never larger in magnitude than
    // the price, so no price of the 64-bit range overflows.
    static std::optional<qint64> unitPrice(qint64 priceWithTax, int ratePercent, Rounding rounding);
    static bool isValidRate(int ratePercent) { return ratePercent >= kMinRate && ratePercent <= kMaxRate; }

private:
    int m_standardRate;
    int m_reducedRate;
    Rounding m_rounding;
};
