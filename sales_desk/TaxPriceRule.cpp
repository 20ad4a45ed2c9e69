#include "sales_desk/TaxPriceRule.h"

TaxPriceRule::TaxPriceRule(int standardRate, int reducedRate, Rounding rounding)
    : m_standardRate(standardRate)
    , m_reducedRate(reducedRate)
    , m_rounding(rounding)
{
}

int TaxPriceRule::rate(RateChoice choice) const
{
    switch (choice) {
    case RateChoice::Standard:
        return m_standardRate;
    case RateChoice::Reduced:
        return m_reducedRate;
    case RateChoice::None:
        break;
    }
    return 0;
}

std::optional<qint64> TaxPriceRule::unitPrice(qint64 priceWithTax, RateChoice choice) const
{
    return unitPrice(priceWithTax, rate(choice), m_rounding);
}

std::optional<qint64> TaxPriceRule::unitPrice(qint64 priceWithTax, int ratePercent, Rounding rounding)
{
    if (!isValidRate(ratePercent))
        return std::nullopt;
    const bool negative = priceWithTax < 0;
    // The magnitude as unsigned, so that the most negative price has one too.
    const quint64 magnitude = negative ? quint64(0) - quint64(priceWithTax) : quint64(priceWithTax);
    const quint64 divisor = quint64(100 + ratePercent);

    // magnitude × 100 / divisor without forming magnitude × 100: split off the whole multiples of
    // the divisor first; the rest times 100 stays below 20,000.
    const quint64 wholes = magnitude / divisor;
    const quint64 rest = (magnitude % divisor) * 100;
    quint64 quotient = wholes * 100 + rest / divisor;
    const quint64 remainder = rest % divisor;

    switch (rounding) {
    case Rounding::Truncate:
        // The shop truncates when it adds tax: the smallest unit price that does not fall short.
        if (remainder != 0)
            ++quotient;
        break;
    case Rounding::Round:
        // Nearest, a tie to the even neighbour.
        if (remainder * 2 > divisor || (remainder * 2 == divisor && quotient % 2 == 1))
            ++quotient;
        break;
    case Rounding::RoundUp:
        break;
    }
    // quotient <= magnitude <= 2^63 (a rate above 0 leaves a fraction to round up into), so the
    // sign goes back without overflow.
    return negative ? qint64(quint64(0) - quotient) : qint64(quotient);
}
