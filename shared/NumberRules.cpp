/*
 * Reads, rounds and writes numbers by way of their decimal digits as text, so results follow what
 * a user sees rather than binary fractions. A value becomes text through significantDigits, which
 * cuts it to 15 digits, and fixedForm, which lays them out; RoundText then works on the
 * characters, and DecimalText and RoundToInt64 build on both. In the other direction ParseText
 * cleans a text and hands it to parseFloat or parseHexMagnitude, with nullopt for what is no
 * number. Apart from the two separators, looked up once and kept, no state is shared.
 */
#include "shared/NumberRules.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace NumberRules {

namespace {

// Fifteen nines: the limit for signed hexadecimal, whose digit count says nothing about its
// decimal length.
constexpr long double kLargestHeldMagnitude = 999999999999999.0L;

// Removes thousands separators and control characters, as the parse does.
QString cleaned(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != ThousandSeparator() && c.unicode() >= 0x20)
            out.append(c);
    }
    return out;
}

// Adds one to the magnitude of an integer text, keeping its sign ("-3" -> "-4", "" -> "1").
QString incrementMagnitude(const QString &integerPart)
{
    QString sign;
    QString digits = integerPart;
    if (!digits.isEmpty() && IsSign(digits.at(0))) {
        sign = digits.left(1);
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // The carry runs from the right: "129" becomes "130" and stops at the 2, while "99" becomes
    // "00", runs off the left end and gets a "1" in front.
    int i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return sign + digits;
}

// The value rounded to 15 significant digits: its digits without trailing zeros and the decimal
// exponent of the first one.
struct Digits {
    bool negative = false;
    QString digits;
    // Power of ten of the first digit: 1234.5 is "12345" with exponent 3, and 0.05 is "5" with
    // exponent -2.
    int exponent = 0;
};

Digits significantDigits(long double value)
{
    Digits d;
    // Infinity and NaN have no digits to show and come out as a plain zero; negative zero loses
    // its sign here too.
    if (!std::isfinite(value) || value == 0) {
        d.digits = QStringLiteral("0");
        return d;
    }
    char buffer[64];
    // In scientific form the precision counts the digits after the point, hence one less than the
    // 15 wanted. to_chars ignores the locale, so the point is skipped below as a non-digit
    // whatever DecimalSeparator returns.
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::scientific, kSignificantDigits - 1);
    const QString s = QString::fromLatin1(buffer, int(result.ptr - buffer));
    int i = 0;
    if (s.at(0) == QLatin1Char('-')) {
        d.negative = true;
        i = 1;
    }
    const int e = s.indexOf(QLatin1Char('e'));
    for (int k = i; k < e; ++k) {
        if (IsDigit(s.at(k)))
            d.digits.append(s.at(k));
    }
    d.exponent = s.mid(e + 1).toInt();
    while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Places the separator by the exponent: "12" with exponent 3 is padded to "1200", "12345" with
// exponent 1 splits into "12" and "345", and "5" with exponent -3 gets two zeros in front for
// 0.005.
QString fixedForm(const Digits &d)
{
    if (d.digits == QLatin1String("0"))
        return QStringLiteral("0");
    QString integer;
    QString fraction;
    if (d.exponent >= 0) {
        integer = d.digits.left(d.exponent + 1);
        if (integer.size() < d.exponent + 1)
            integer.append(QString(d.exponent + 1 - integer.size(), QLatin1Char('0')));
        fraction = d.digits.mid(d.exponent + 1);
    } else {
        integer = QStringLiteral("0");
        fraction = QString(-d.exponent - 1, QLatin1Char('0')) + d.digits;
    }
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += integer;
    if (!fraction.isEmpty())
        out += DecimalSeparator() + fraction;
    return out;
}

std::optional<long double> parseFloat(QString s)
{
    // from_chars takes no leading "+", so it is removed first. A second sign is refused here,
    // otherwise "+-5" would be read as -5.
    if (!s.isEmpty() && s.at(0) == QLatin1Char('+')) {
        s.remove(0, 1);
        if (!s.isEmpty() && IsSign(s.at(0)))
            return std::nullopt;
    }
    s.replace(DecimalSeparator(), QLatin1Char('.'));
    const QByteArray bytes = s.toLatin1();
    // Keeps out words such as "inf" and "nan", which from_chars would accept. Characters outside
    // Latin-1 have become "?" by now and are refused as well.
    for (char c : bytes) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok)
            return std::nullopt;
    }
    long double v = 0;
    const auto result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    // The whole text must be used up: "1.2.3" stops at the second point and is refused, as is a
    // number too large for the type.
    if (result.ec != std::errc() || result.ptr != bytes.constData() + bytes.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<quint64> parseHexMagnitude(const QString &s, quint64 largest)
{
    if (s.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (QChar c : s) {
        if (!IsHexDigit(c))
            return std::nullopt;
        const quint64 digit = quint64(QString(c).toUInt(nullptr, 16));
        // Tested before multiplying, so v cannot wrap. With largest 0xFFFFFFFF, a v of 0x0FFFFFFF
        // still takes an "F", but any further digit is refused; leading zeros cost nothing.
        if (v > (largest - digit) / 16)
            return std::nullopt;
        v = v * 16 + digit;
    }
    return v;
}

quint64 magnitudeOf(qint64 value)
{
    // Negated as unsigned, because the magnitude of the lowest qint64, 2^63, does not fit into a
    // qint64.
    return value < 0 ? 0 - quint64(value) : quint64(value);
}

} // namespace

bool IsSign(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('+');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

QChar DecimalSeparator()
{
    static const QChar separator = [] {
        const QString s = QLocale(QLocale::Japanese, QLocale::Japan).decimalPoint();
        return s.isEmpty() ? QLatin1Char('.') : s.at(0);
    }();
    return separator;
}

QChar ThousandSeparator()
{
    static const QChar separator = [] {
        const QString s = QLocale(QLocale::Japanese, QLocale::Japan).groupSeparator();
        return s.isEmpty() ? QLatin1Char(',') : s.at(0);
    }();
    return separator;
}

// validMinus matters for hexadecimal only; a decimal text may have a sign either way.
std::optional<long double> ParseText(const QString &text, NumberType type, bool validMinus)
{
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return 0.0L;
    if (type == NumberType::Hex) {
        if (!validMinus) {
            const auto v = parseHexMagnitude(text, 0xFFFFFFFFull);
            if (!v)
                return std::nullopt;
            // The narrowing to 32 bits carries the sign: "FFFFFFFE" becomes -2. A "-" in the text
            // is refused, as it is no hexadecimal digit.
            return static_cast<long double>(static_cast<qint32>(static_cast<quint32>(*v)));
        }
        const bool negative = text.startsWith(QLatin1Char('-'));
        const QString rest = negative ? text.mid(1) : text;
        // The negative side reaches one further than the positive, to 2^63.
        const auto v = parseHexMagnitude(rest, negative ? quint64(1) << 63 : quint64(LLONG_MAX));
        if (!v)
            return std::nullopt;
        const long double magnitude = static_cast<long double>(*v);
        return negative ? -magnitude : magnitude;
    }
    const QString s = cleaned(text);
    if (s.isEmpty())
        return 0.0L;
    const QString sep(DecimalSeparator());
    if (s == sep || s == QLatin1Char('-') + sep || s == QLatin1Char('+') + sep)
        return 0.0L;
    return parseFloat(s);
}

bool IsHoldable(const QString &text, NumberType type, bool validMinus)
{
    const auto v = ParseText(text, type, validMinus);
    if (!v)
        return false;
    if (type == NumberType::Hex)
        return validMinus ? std::fabs(*v) <= kLargestHeldMagnitude : true;
    // Digits are counted as typed, without leading zeros: "0.0012" gives "00012" and counts two,
    // but "1.50" counts three because trailing zeros stay.
    QString s = cleaned(text);
    if (!s.isEmpty() && IsSign(s.at(0)))
        s.remove(0, 1);
    const int sep = s.indexOf(DecimalSeparator());
    QString digits = sep < 0 ? s : s.left(sep);
    if (sep >= 0)
        digits += s.mid(sep + 1);
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.size() - first <= kSignificantDigits;
}

int IntegerDigits(const QString &text)
{
    const int at = text.indexOf(DecimalSeparator());
    const QString integer = at < 0 ? text : text.left(at);
    int count = 0;
    for (QChar c : integer) {
        if (IsDigit(c))
            ++count;
    }
    return count;
}

bool WithinIntegerLength(const QString &text, int maxIntLength)
{
    return maxIntLength <= 0 || IntegerDigits(text) <= maxIntLength;
}

QString RoundText(const QString &text, int places, RoundMode mode)
{
    if (places < 0)
        return text;
    QString s = cleaned(text);
    // The general form may carry an exponent; the digits are rounded in plain form.
    if (s.contains(QLatin1Char('E')) || s.contains(QLatin1Char('e'))) {
        // Going through PlainText limits such a text to 15 significant digits; one that does not
        // parse goes on unchanged.
        if (const auto v = parseFloat(s))
            s = PlainText(*v);
    }
    const int sep = s.indexOf(DecimalSeparator());
    // Nothing to drop: the text keeps its shorter decimals, and padding is left to DecimalText.
    if (sep < 0 || sep == s.size() - 1 || s.size() - 1 - sep <= places)
        return s;
    QString integer = s.left(sep);
    QString kept = s.mid(sep + 1, places);
    const QString dropped = s.mid(sep + 1 + places);
    bool up = false;
    if (mode == RoundMode::Round) {
        // Only the first dropped digit decides: 1.249 to one place drops "49" and stays 1.2. There
        // is at least one dropped digit, since shorter texts have returned above.
        up = dropped.at(0) >= QLatin1Char('5');
    } else if (mode == RoundMode::Up) {
        for (QChar c : dropped) {
            if (c != QLatin1Char('0'))
                up = true;
        }
    }
    if (up) {
        // The carry moves left through the kept decimals and on into the integer: "9.96" to one
        // place turns the 9 into 0 and the integer into 10, giving "10.0". With places 0 nothing
        // is kept, so the loop is skipped and the integer is raised directly.
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            integer = incrementMagnitude(integer);
    }
    return integer + DecimalSeparator() + kept;
}

QString PlainText(long double value)
{
    return fixedForm(significantDigits(value));
}

QString GeneralText(long double value)
{
    const Digits d = significantDigits(value);
    // Exponents from -5 to 14 are written plainly: 0.00001 stays so, while 0.000001 becomes "1E-6"
    // and 10^15 becomes "1E15".
    if (d.digits == QLatin1String("0") || (d.exponent < kSignificantDigits && d.exponent >= -5))
        return fixedForm(d);
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += d.digits.left(1);
    if (d.digits.size() > 1)
        out += DecimalSeparator() + d.digits.mid(1);
    out += QLatin1Char('E') + QString::number(d.exponent);
    return out;
}

QString GroupThousands(const QString &digits)
{
    QString d = digits;
    while (d.size() > 1 && d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    if (d.isEmpty())
        d = QStringLiteral("0");
    // Working from the right keeps the remaining positions valid: "1234567" gets its separator at
    // 4, then at 1.
    for (int i = d.size() - 3; i > 0; i -= 3)
        d.insert(i, ThousandSeparator());
    return d;
}

QString GroupText(const QString &text)
{
    const int at = text.indexOf(DecimalSeparator());
    // Only the integer part is cleaned and grouped. When it is empty, GroupThousands supplies a
    // zero, so a text that starts with the separator gets a "0" before it.
    QString integer = cleaned(at < 0 ? text : text.left(at));
    const QString rest = at < 0 ? QString() : text.mid(at);
    const bool negative = integer.startsWith(QLatin1Char('-'));
    if (!integer.isEmpty() && IsSign(integer.at(0)))
        integer.remove(0, 1);
    return (negative ? QStringLiteral("-") : QString()) + GroupThousands(integer) + rest;
}

QString DecimalText(long double value, const DecimalFormat &format)
{
    const QChar sep = DecimalSeparator();
    // PlainText comes first so that binary noise is gone before the mode applies:
    // 28.999999999999996 is already 29 when Down would cut it to 28.
    QString s = RoundText(PlainText(value), format.places, format.mode);
    if (format.grouped)
        s = GroupText(s);
    // Padding follows rounding and grouping: 1234.5 with two fixed places goes from "1,234.5" to
    // "1,234.50".
    if (format.places >= 0 && format.fixed) {
        const int at = s.indexOf(sep);
        if (format.places > 0) {
            if (at < 0)
                s += sep + QString(format.places, QLatin1Char('0'));
            else
                s = s.left(at + 1)
                    + s.mid(at + 1).left(format.places).leftJustified(format.places, QLatin1Char('0'));
        } else if (at >= 0) {
            s.truncate(at);
        }
    }
    if (format.plusSign && !s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char('+'));
    // RoundText leaves a trailing separator when rounding to 0 places; it goes here, before the
    // zero test below.
    if (s.endsWith(sep))
        s.chop(1);
    // A number rounded to zero shows no sign ("-0.00" would be read as a debit).
    if (s.startsWith(QLatin1Char('-')) && ParseText(s, NumberType::Decimal, true).value_or(0.0L) == 0)
        s.remove(0, 1);
    return s;
}

QString HexDigits(quint64 magnitude, int minDigits)
{
    return QString::number(magnitude, 16).toUpper().rightJustified(qMax(minDigits, 1), QLatin1Char('0'));
}

QString HexText(qint64 value, bool validMinus, int minDigits)
{
    // Clamped before narrowing, so 5000000000 is written as 7FFFFFFF instead of its low 32 bits;
    // -1 is written as FFFFFFFF.
    if (!validMinus)
        return HexDigits(quint32(qint32(std::clamp<qint64>(value, INT_MIN, INT_MAX))), minDigits);
    return (value < 0 ? QStringLiteral("-") : QString()) + HexDigits(magnitudeOf(value), minDigits);
}

qint64 RoundToInt64(long double value, RoundMode mode)
{
    // Rounding through the text gives the same result as the displayed number, but only 15 digits
    // survive: 1234567890123456 comes back as 1234567890123460.
    QString s = RoundText(PlainText(value), 0, mode);
    const int sep = s.indexOf(DecimalSeparator());
    if (sep >= 0)
        s.truncate(sep);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (!s.isEmpty() && IsSign(s.at(0)))
        s.remove(0, 1);
    // The conversion fails for magnitudes beyond 64 bits; that case saturates by sign, like one
    // that fits quint64 but not qint64.
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok);
    if (negative) {
        if (!ok || magnitude > quint64(1) << 63)
            return LLONG_MIN;
        return magnitude == quint64(1) << 63 ? LLONG_MIN : -qint64(magnitude);
    }
    if (!ok || magnitude > quint64(LLONG_MAX))
        return LLONG_MAX;
    return qint64(magnitude);
}

int RoundToInt32(long double value, RoundMode mode)
{
    // Narrowed only after the 64-bit result is clamped, so large values stop at the ends of int.
    return int(std::clamp<qint64>(RoundToInt64(value, mode), INT_MIN, INT_MAX));
}

long double Clamp(long double value, const Limits &limits)
{
    if (limits.useMin && value < limits.min)
        return limits.min;
    if (limits.useMax && value > limits.max)
        return limits.max;
    return value;
}

long double Stepped(
    long double value, StepDirection direction, long double increment, const Limits &limits, bool wrap)
{
    long double v = value;
    if (direction == StepDirection::Up)
        v = value + increment;
    else if (direction == StepDirection::Down)
        v = value - increment;
    // Wrapping lands on the opposite bound itself and does not carry the excess over: within 0 to
    // 10, 9 plus 3 gives 0. StepDirection::None adds nothing but still passes through these
    // bounds.
    if (v < limits.min && limits.useMin)
        v = wrap && limits.useMax ? limits.max : limits.min;
    else if (v > limits.max && limits.useMax)
        v = wrap && limits.useMin ? limits.min : limits.max;
    return v;
}

} // namespace NumberRules
