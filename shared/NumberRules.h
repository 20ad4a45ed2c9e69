#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <optional>

// How numbers are read, rounded, limited, stepped and written in Kestrel, without a window: the
// number field uses these, and so can a goods line's arithmetic or an import. Texts use the
// separators of the Japanese locale.
namespace NumberRules {

// Rounding works on the decimal digits of the text, so 2.5 rounds to 3 and -2.5 to -3 (away from
// zero); Down drops digits, Up raises the magnitude when any dropped digit is not zero.
enum class RoundMode { Down, Round, Up };
enum class NumberType { Decimal, Hex };
enum class StepDirection { None, Up, Down };

// A held number has at most this many significant digits (what a double keeps exactly).
constexpr int kSignificantDigits = 15;

// Bounds of a value; a bound not in use lets any value through on its side.
struct Limits {
    bool useMin = false;
    bool useMax = false;
    long double min = 0;
    long double max = 0;
};

// How a decimal value is written.
struct DecimalFormat {
    int places = -1; // decimal places; -1 keeps every digit of the 15 significant ones
    RoundMode mode = RoundMode::Down;
    bool grouped = false; // "#,##0"
    bool fixed = false; // pads to `places` decimal places
    bool plusSign = false; // keeps a "+" in front of a number that is not negative
};

// The characters a number text is made of.
bool IsSign(QChar c);
bool IsDigit(QChar c);
bool IsHexDigit(QChar c);

QChar DecimalSeparator();
QChar ThousandSeparator();

// Reads a text; an empty text, a lone sign or a lone separator is zero. Decimal texts may carry
// thousands separators and an exponent. Hex without validMinus is a 32-bit two's complement
// ("FFFFFFFF" is -1); with it a signed 64-bit magnitude. nullopt when it is not a number.
std::optional<long double> ParseText(const QString &text, NumberType type, bool validMinus);
// Whether a text is a number held exactly: at most 15 significant digits, a 32-bit hexadecimal
// value, or a signed hexadecimal magnitude below 10^15.
bool IsHoldable(const QString &text, NumberType type, bool validMinus);
// The digits of the integer part of a number text.
int IntegerDigits(const QString &text);
// Whether the integer part of a text has no more than maxIntLength digits (0 is no limit).
bool WithinIntegerLength(const QString &text, int maxIntLength);

// Rounds a number text to `places` decimal places by `mode` on its decimal digits; places -1
// leaves the text as it is. Thousands separators and control characters are removed, a trailing
// separator stays ("-3.7" to 0 places up is "-4.").
QString RoundText(const QString &text, int places, RoundMode mode);
// 15 significant digits, an exponent expanded into zeros.
QString PlainText(long double value);
// 15 significant digits, an exponent where the number is large or small.
QString GeneralText(long double value);
// "#,##0" on a digit string (no sign).
QString GroupThousands(const QString &digits);
// Groups the integer part of a number text and keeps its decimals as they are; a "+" goes.
QString GroupText(const QString &text);
// A decimal value as written by `format`; a number rounded to zero has no sign.
QString DecimalText(long double value, const DecimalFormat &format);
// Upper-case hexadecimal digits, zero-padded to minDigits.
QString HexDigits(quint64 magnitude, int minDigits);
// Without validMinus the value saturates to 32 bits and is written as its two's complement;
// with it, a sign and the magnitude.
QString HexText(qint64 value, bool validMinus, int minDigits);

// The value rounded to an integer by `mode`, saturating at the ends of the range instead of
// wrapping (values beyond 64 bits included).
qint64 RoundToInt64(long double value, RoundMode mode);
int RoundToInt32(long double value, RoundMode mode);

// The value brought within the bounds in use.
long double Clamp(long double value, const Limits &limits);
// The value one increment up or down, kept within the bounds in use; with wrap and both bounds
// in use, stepping past one bound lands on the other.
long double Stepped(
    long double value, StepDirection direction, long double increment, const Limits &limits, bool wrap);

} // namespace NumberRules
