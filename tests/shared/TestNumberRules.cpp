/*
 * Checks the rules by which numbers are read from text, rounded, limited, stepped and written, in
 * decimal and hexadecimal form. Nearly all tests are pairs: the _data() function fills a table,
 * and Qt Test runs the function of the same name once per row, where QFETCH must match the columns
 * by name and type. No state passes from one row to the next. Some rules recur across the tables:
 * values count on 15 significant digits, rounding goes by decimal digits, and the two hex forms
 * have different ranges.
 */
#include "testsupport/TestRegistry.h"

#include "shared/NumberRules.h"

#include <QTest>
#include <algorithm>
#include <climits>

using namespace NumberRules;

// addColumn and QFETCH handle values by metatype, so the enums have to be declared to it. The
// macros must stand outside any class or namespace and before the first use.
Q_DECLARE_METATYPE(NumberRules::RoundMode)
Q_DECLARE_METATYPE(NumberRules::NumberType)
Q_DECLARE_METATYPE(NumberRules::StepDirection)

class TestNumberRules : public QObject {
    Q_OBJECT

private slots:
    void separators()
    {
        // The tables below spell both characters literally, so their rows depend on these two
        // values.
        QCOMPARE(DecimalSeparator(), QLatin1Char('.'));
        QCOMPARE(ThousandSeparator(), QLatin1Char(','));
    }

    void parseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NumberType>("type");
        QTest::addColumn<bool>("validMinus");
        // Where number is false, the value column is only a filler and is not compared.
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        const NumberType dec = NumberType::Decimal;
        const NumberType hex = NumberType::Hex;
        QTest::newRow("grouped with decimals") << "1,234,567.89" << dec << false << true << 1234567.89;
        QTest::newRow("grouped negative") << "-1,234" << dec << false << true << -1234.0;
        QTest::newRow("grouped with plus") << "+1,000" << dec << false << true << 1000.0;
        // Commas are dropped wherever they stand, without a check for groups of three, so 1,2,3
        // reads as 123.
        QTest::newRow("separators anywhere are ignored") << "1,2,3" << dec << false << true << 123.0;
        QTest::newRow("tab of a spreadsheet cell") << "1,234\t" << dec << false << true << 1234.0;
        QTest::newRow("exponent") << "1.5E3" << dec << false << true << 1500.0;
        // Text without a digit, as it occurs while typing, counts as zero and not as an error:
        // nothing at all, a minus, a separator, or both.
        QTest::newRow("empty is zero") << "" << dec << false << true << 0.0;
        QTest::newRow("lone minus is zero") << "-" << dec << false << true << 0.0;
        QTest::newRow("lone separator is zero") << "." << dec << false << true << 0.0;
        QTest::newRow("minus and separator is zero") << "-." << dec << false << true << 0.0;
        QTest::newRow("letter") << "12x" << dec << false << false << 0.0;
        QTest::newRow("two separators") << "1.2.3" << dec << false << false << 0.0;
        QTest::newRow("two signs") << "+-5" << dec << false << false << 0.0;
        QTest::newRow("space inside") << "1 234" << dec << false << false << 0.0;
        // Unicode counts these as digits and QChar::isDigit() accepts them, so a check built on
        // that would let them through. They must not be read as 12.
        QTest::newRow("full-width digits") << QStringLiteral("１２") << dec << false << false << 0.0;
        QTest::newRow("japanese comma is no separator")
            << QStringLiteral("1、234") << dec << false << false << 0.0;
        // Without validMinus, hex is a 32-bit pattern: FFFFFFFF is 4294967295, and minus 2^32 that
        // gives -1. 100000000 needs a 33rd bit and is no number.
        QTest::newRow("hex 32-bit two's complement") << "FFFFFFFF" << hex << false << true << -1.0;
        QTest::newRow("hex lower case") << "7fffffff" << hex << false << true << 2147483647.0;
        QTest::newRow("hex beyond 32 bits") << "100000000" << hex << false << false << 0.0;
        // A minus is refused in the 32-bit form. With validMinus the text is a sign and a
        // magnitude, so -FF is -255 and the range grows to 64 bits.
        QTest::newRow("hex minus without validMinus") << "-FF" << hex << false << false << 0.0;
        QTest::newRow("hex signed") << "-FF" << hex << true << true << -255.0;
        // The signed range is not symmetric: 8000000000000000 is 2^63, which fits only with the
        // minus, as the largest positive value is 2^63 - 1.
        QTest::newRow("hex signed 64-bit minimum")
            << "-8000000000000000" << hex << true << true << -9223372036854775808.0;
        QTest::newRow("hex signed beyond 64 bits") << "8000000000000000" << hex << true << false << 0.0;
        // Grouping belongs to the decimal form; in hex a comma makes the text no number.
        QTest::newRow("hex with grouping") << "F,F" << hex << false << false << 0.0;
    }
    void parseText()
    {
        QFETCH(QString, text);
        QFETCH(NumberType, type);
        QFETCH(bool, validMinus);
        QFETCH(bool, number);
        QFETCH(double, value);
        const std::optional<long double> v = ParseText(text, type, validMinus);
        // Compared first, because QCOMPARE leaves the function on a mismatch; *v is then read only
        // when there is a value.
        QCOMPARE(v.has_value(), number);
        if (number)
            QCOMPARE(double(*v), value);
    }

    void isHoldable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NumberType>("type");
        QTest::addColumn<bool>("validMinus");
        QTest::addColumn<bool>("holdable");
        const NumberType dec = NumberType::Decimal;
        const NumberType hex = NumberType::Hex;
        // The limit is 15 significant digits, as many as a double keeps from text and back. Digits
        // on both sides of the separator count together, while commas and leading zeros do not
        // count: 0.000123456789012345 has exactly 15.
        QTest::newRow("15 digits") << "999,999,999,999,999" << dec << false << true;
        QTest::newRow("16 digits") << "1,000,000,000,000,000" << dec << false << false;
        QTest::newRow("15 digits across the separator") << "-1234567890.12345" << dec << false << true;
        QTest::newRow("16 digits across the separator") << "1234567890.123456" << dec << false << false;
        QTest::newRow("leading zeros do not count") << "0.000123456789012345" << dec << false << true;
        QTest::newRow("not a number") << "12x" << dec << false << false;
        // A 32-bit value has at most 10 decimal digits, so this form cannot reach the limit.
        QTest::newRow("any 32-bit hex") << "FFFFFFFF" << hex << false << true;
        // The value decides, not the number of hex digits: 38D7EA4C68000 is 10^15 and has 16
        // decimal digits, while 38D7EA4C67FFF is one less and has 15.
        QTest::newRow("signed hex below 10^15") << "-38D7EA4C67FFF" << hex << true << true;
        QTest::newRow("signed hex of 10^15") << "38D7EA4C68000" << hex << true << false;
    }
    void isHoldable()
    {
        QFETCH(QString, text);
        QFETCH(NumberType, type);
        QFETCH(bool, validMinus);
        QFETCH(bool, holdable);
        QCOMPARE(IsHoldable(text, type, validMinus), holdable);
    }

    void roundText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("places");
        QTest::addColumn<RoundMode>("mode");
        QTest::addColumn<QString>("rounded");
        // With 0 places the text is cut after the separator, which stays: 2.5 becomes 3 with a
        // point behind it. DecimalText() drops that point, see its row for no places.
        QTest::newRow("half rounds up") << "2.5" << 0 << RoundMode::Round << "3.";
        QTest::newRow("just below half") << "2.4999" << 0 << RoundMode::Round << "2.";
        QTest::newRow("negative half away from zero") << "-2.5" << 0 << RoundMode::Round << "-3.";
        // Down and Up go by magnitude: Down cuts toward zero, so -2.9 gives -2, and Up moves away
        // from it, so -2.1 gives -3.
        QTest::newRow("negative down toward zero") << "-2.9" << 0 << RoundMode::Down << "-2.";
        QTest::newRow("negative up away from zero") << "-2.1" << 0 << RoundMode::Up << "-3.";
        // Up looks at all dropped digits, not just the first: 01 holds a nonzero digit and raises
        // 0.12 to 0.13, while the 00 of the next row leaves it alone.
        QTest::newRow("up on any dropped digit") << "0.1201" << 2 << RoundMode::Up << "0.13";
        QTest::newRow("up on dropped zeros only") << "0.1200" << 2 << RoundMode::Up << "0.12";
        QTest::newRow("half at two places") << "0.125" << 2 << RoundMode::Round << "0.13";
        QTest::newRow("down at two places") << "0.129" << 2 << RoundMode::Down << "0.12";
        QTest::newRow("1 place") << "1.23456" << 1 << RoundMode::Round << "1.2";
        QTest::newRow("3 places") << "1.23456" << 3 << RoundMode::Round << "1.235";
        QTest::newRow("4 places") << "1.23456" << 4 << RoundMode::Down << "1.2345";
        // Text with no more digits than places comes back without padding, and the integer text in
        // the next row gets no separator.
        QTest::newRow("fewer digits than places") << "1.2" << 3 << RoundMode::Up << "1.2";
        QTest::newRow("integer text") << "12" << 0 << RoundMode::Up << "12";
        // The carry runs across the separator: 0.9 goes up to 1.0, and the zero stays as the digit
        // of the kept place.
        QTest::newRow("carry into the integer") << "-0.96" << 1 << RoundMode::Round << "-1.0";
        QTest::newRow("carry adds a digit") << "9999.95" << 1 << RoundMode::Round << "10000.0";
        QTest::newRow("grouping removed") << "1,234.5" << 0 << RoundMode::Round << "1235.";
        // The result is 2^64, more than a 64-bit integer holds, so this passes only if the carry
        // does not go through one.
        QTest::newRow("beyond 64 bits")
            << "18446744073709551615.5" << 0 << RoundMode::Up << "18446744073709551616.";
        // The exponent is resolved before the places are counted: -1.25E-2 is -0.0125, and
        // dropping the 5 at three places gives -0.013.
        QTest::newRow("exponent form") << "-1.25E-2" << 3 << RoundMode::Round << "-0.013";
        // Places of -1 mean no rounding at all: the text comes back with its commas, whereas the
        // rounded text above has lost them.
        QTest::newRow("every place kept") << "1,234.5678" << -1 << RoundMode::Up << "1,234.5678";
    }
    void roundText()
    {
        QFETCH(QString, text);
        QFETCH(int, places);
        QFETCH(RoundMode, mode);
        QFETCH(QString, rounded);
        QCOMPARE(RoundText(text, places, mode), rounded);
    }

    void roundToInteger_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<RoundMode>("mode");
        // Both widths share the rows: the rounding is the same, and each result then stops at the
        // ends of its own type instead of wrapping around.
        QTest::addColumn<qint64>("int64");
        QTest::addColumn<int>("int32");
        QTest::newRow("half") << 2.5 << RoundMode::Round << qint64(3) << 3;
        QTest::newRow("negative half") << -0.5 << RoundMode::Round << qint64(-1) << -1;
        QTest::newRow("negative down") << -3.7 << RoundMode::Down << qint64(-3) << -3;
        QTest::newRow("negative up") << -3.2 << RoundMode::Up << qint64(-4) << -4;
        QTest::newRow("tiny up") << 0.001 << RoundMode::Up << qint64(1) << 1;
        // Rounded on 15 significant digits: binary noise neither raises nor drops a yen.
        QTest::newRow("noise above an integer, up")
            << 1.0 + 2.220446049250313e-16 << RoundMode::Up << qint64(1) << 1;
        // In binary 1.15 * 100 is 114.99999999999999. On 15 digits that is 115, so Down must give
        // 115 and not 114.
        QTest::newRow("noise below an integer, down") << 1.15 * 100 << RoundMode::Down << qint64(115) << 115;
        QTest::newRow("int max") << 2147483647.0 << RoundMode::Down << qint64(INT_MAX) << INT_MAX;
        // The limit applies after rounding: 2147483647.5 goes up to 2147483648, which fits 64 bits
        // but is one more than INT_MAX.
        QTest::newRow("rounded past int max")
            << 2147483647.5 << RoundMode::Round << qint64(2147483648) << INT_MAX;
        QTest::newRow("int min") << -2147483648.0 << RoundMode::Up << qint64(INT_MIN) << INT_MIN;
        QTest::newRow("rounded past int min")
            << -2147483648.5 << RoundMode::Round << qint64(-2147483649) << INT_MIN;
        QTest::newRow("3 billion yen") << 3e9 << RoundMode::Down << qint64(3000000000) << INT_MAX;
        QTest::newRow("15 digits exact")
            << 999999999999999.0 << RoundMode::Round << qint64(999999999999999) << INT_MAX;
        // Doubles of this size are 1024 apart and none equals 9223372036854770000. The expected
        // value therefore needs an integer built from the 15 decimal digits, not a cast of the
        // double.
        QTest::newRow("below int64 max")
            << 9.22337203685477e18 << RoundMode::Down << qint64(9223372036854770000) << INT_MAX;
        // As a double this literal is 2^63, one more than LLONG_MAX, so a plain cast to qint64
        // would be undefined.
        QTest::newRow("int64 max saturates")
            << 9223372036854775807.0 << RoundMode::Down << qint64(LLONG_MAX) << INT_MAX;
        QTest::newRow("int64 min") << -9223372036854775808.0 << RoundMode::Down << qint64(LLONG_MIN)
                                   << INT_MIN;
        QTest::newRow("beyond 64 bits") << 1e20 << RoundMode::Down << qint64(LLONG_MAX) << INT_MAX;
        QTest::newRow("beyond 64 bits negative") << -1e20 << RoundMode::Up << qint64(LLONG_MIN) << INT_MIN;
    }
    void roundToInteger()
    {
        QFETCH(double, value);
        QFETCH(RoundMode, mode);
        QFETCH(qint64, int64);
        QFETCH(int, int32);
        QCOMPARE(RoundToInt64(value, mode), int64);
        QCOMPARE(RoundToInt32(value, mode), int32);
    }

    void textForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("general");
        QTest::newRow("zero") << 0.0 << "0"
                              << "0";
        // The sign bit of a negative zero must not show up as a minus.
        QTest::newRow("negative zero") << -0.0 << "0"
                                       << "0";
        // The sum is 0.30000000000000004 in binary; 15 significant digits bring it back to 0.3.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3"
                                      << "0.3";
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345"
                                   << "123456789012345";
        // Both forms round to 15 significant digits here. PlainText() fills the last place with a
        // zero, while GeneralText() turns to an exponent, as the integer part now has 16 digits.
        QTest::newRow("16 digits") << 1234567890123456.0 << "1234567890123460"
                                   << "1.23456789012346E15";
        QTest::newRow("small") << 0.00001 << "0.00001"
                               << "0.00001";
        // The magnitude is below 0.00001, which the row above still shows without an exponent, so
        // GeneralText() changes form here. PlainText() writes out the zeros.
        QTest::newRow("smaller") << -0.0000015 << "-0.0000015"
                                 << "-1.5E-6";
    }
    void textForms()
    {
        QFETCH(double, value);
        QFETCH(QString, plain);
        QFETCH(QString, general);
        QCOMPARE(PlainText(value), plain);
        QCOMPARE(GeneralText(value), general);
    }

    void groupText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("short") << "123"
                               << "123";
        QTest::newRow("millions with decimals") << "1234567.891"
                                                << "1,234,567.891";
        QTest::newRow("negative") << "-1234"
                                  << "-1,234";
        QTest::newRow("plus goes") << "+1234"
                                   << "1,234";
        // Old commas do not matter: they are removed and new ones set, counted from the right end
        // of the integer part.
        QTest::newRow("regrouped") << "1,2,3,4"
                                   << "1,234";
        QTest::newRow("leading zeros go") << "001234"
                                          << "1,234";
        // At least one integer digit is written, so -.5 gets a zero in front of the separator and
        // empty text becomes 0.
        QTest::newRow("separator first") << "-.5"
                                         << "-0.5";
        QTest::newRow("empty") << ""
                               << "0";
    }
    void groupText()
    {
        QFETCH(QString, text);
        QFETCH(QString, grouped);
        QCOMPARE(GroupText(text), grouped);
    }

    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<RoundMode>("mode");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("plusSign");
        QTest::addColumn<QString>("text");
        const RoundMode down = RoundMode::Down;
        // Places of -1 keep every digit, so the mode has no effect in this row.
        QTest::newRow("every digit") << 1234.5678 << -1 << down << false << false << false << "1234.5678";
        QTest::newRow("grouped and fixed")
            << 1234567.891 << 2 << down << true << true << false << "1,234,567.89";
        QTest::newRow("padded") << 5.0 << 2 << down << false << true << false << "5.00";
        // Without fixed, places is only an upper limit and 5 stays 5; with fixed, the row above,
        // missing places are filled with zeros.
        QTest::newRow("not padded") << 5.0 << 2 << down << false << false << false << "5";
        QTest::newRow("no places, no separator") << 12.5 << 0 << down << false << true << false << "12";
        QTest::newRow("half up, grouped")
            << -1234.5 << 0 << RoundMode::Round << true << false << false << "-1,235";
        // Rounding comes before grouping: 999999.995 becomes 1000000.00 and then gets its commas.
        // The two zeros are left by the carry and are not padding, since fixed is false.
        QTest::newRow("carry through the grouping")
            << 999999.995 << 2 << RoundMode::Round << true << false << false << "1,000,000.00";
        // The sign follows the rounded digits: -0.001 cut to two places is zero, so no minus is
        // left. The next row shows that plusSign adds nothing to such a zero either.
        QTest::newRow("negative rounded to zero has no sign")
            << -0.001 << 2 << down << false << true << false << "0.00";
        QTest::newRow("nor a plus") << -0.001 << 2 << down << false << true << true << "0.00";
        QTest::newRow("plus kept") << 5.0 << -1 << down << false << false << true << "+5";
        QTest::newRow("no plus before a minus") << -5.0 << -1 << down << false << false << true << "-5";
        // 1e20 is more than a 64-bit integer holds, yet all 21 digits have to be written and
        // grouped.
        QTest::newRow("beyond 64 bits")
            << 1e20 << -1 << down << true << false << false << "100,000,000,000,000,000,000";
    }
    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(RoundMode, mode);
        QFETCH(bool, grouped);
        QFETCH(bool, fixed);
        QFETCH(bool, plusSign);
        QFETCH(QString, text);
        DecimalFormat format;
        format.places = places;
        format.mode = mode;
        format.grouped = grouped;
        format.fixed = fixed;
        format.plusSign = plusSign;
        QCOMPARE(DecimalText(value, format), text);
    }

    void hexText_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("validMinus");
        QTest::addColumn<int>("minDigits");
        QTest::addColumn<QString>("text");
        QTest::newRow("255") << qint64(255) << false << 1 << "FF";
        QTest::newRow("padded") << qint64(10) << false << 4 << "000A";
        QTest::newRow("-1 as two's complement") << qint64(-1) << false << 1 << "FFFFFFFF";
        // Without validMinus the value is first limited to 32 bits and then written as a bit
        // pattern: 10000000000 becomes INT_MAX = 7FFFFFFF, and -3000000000 in the next row becomes
        // INT_MIN = 80000000.
        QTest::newRow("saturated high") << qint64(10000000000) << false << 1 << "7FFFFFFF";
        QTest::newRow("saturated low") << qint64(-3000000000) << false << 1 << "80000000";
        QTest::newRow("signed") << qint64(-255) << true << 1 << "-FF";
        QTest::newRow("signed zero padded") << qint64(0) << true << 3 << "000";
        QTest::newRow("signed beyond 32 bits") << qint64(10000000000) << true << 1 << "2540BE400";
        // The magnitude 2^63 is one more than qint64 holds, so negating the value in that type
        // would overflow.
        QTest::newRow("signed 64-bit minimum") << qint64(LLONG_MIN) << true << 1 << "-8000000000000000";
    }
    void hexText()
    {
        QFETCH(qint64, value);
        QFETCH(bool, validMinus);
        QFETCH(int, minDigits);
        QFETCH(QString, text);
        QCOMPARE(HexText(value, validMinus, minDigits), text);
        // What is written reads back, within what the form holds.
        const auto back = ParseText(text, NumberType::Hex, validMinus);
        QVERIFY(back);
        // A limited value cannot come back as it was: 10000000000 is written as 7FFFFFFF and reads
        // as 2147483647. The type argument is spelled out because value and the two limits differ
        // in type.
        const qint64 held = validMinus ? value : std::clamp<qint64>(value, INT_MIN, INT_MAX);
        QCOMPARE(static_cast<qint64>(*back), held);
    }

    void integerLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxIntLength");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("within");
        // Only digits before the separator count; commas, sign and decimals are left out, so
        // 1,234.5678 has 4.
        QTest::newRow("grouped with decimals") << "1,234.5678" << 4 << 4 << true;
        QTest::newRow("one digit too many") << "12345" << 4 << 5 << false;
        QTest::newRow("sign is no digit") << "-123.45" << 3 << 3 << true;
        // A maximum of 0 means no limit, not that no digit is allowed.
        QTest::newRow("no limit") << "123456789" << 0 << 9 << true;
        // No zero is assumed in front of the separator, so .99 has 0 integer digits.
        QTest::newRow("separator first") << ".99" << 1 << 0 << true;
    }
    void integerLength()
    {
        QFETCH(QString, text);
        QFETCH(int, maxIntLength);
        QFETCH(int, digits);
        QFETCH(bool, within);
        QCOMPARE(IntegerDigits(text), digits);
        QCOMPARE(WithinIntegerLength(text, maxIntLength), within);
    }

    void clamp_data()
    {
        QTest::addColumn<bool>("useMin");
        QTest::addColumn<bool>("useMax");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("clamped");
        QTest::newRow("inside") << true << true << 50.0 << 50.0;
        QTest::newRow("at min") << true << true << 1.0 << 1.0;
        QTest::newRow("at max") << true << true << 99.0 << 99.0;
        QTest::newRow("below min") << true << true << -5.0 << 1.0;
        QTest::newRow("above max") << true << true << 150.0 << 99.0;
        QTest::newRow("zero below min") << true << true << 0.0 << 1.0;
        // A bound acts only when its flag is set: with the minimum off, -5 passes although it is
        // below 1.
        QTest::newRow("max only lets low values through") << false << true << -5.0 << -5.0;
        QTest::newRow("max only still pulls down") << false << true << 150.0 << 99.0;
        QTest::newRow("min only lets high values through") << true << false << 150.0 << 150.0;
        QTest::newRow("no bounds") << false << false << -1e18 << -1e18;
    }
    void clamp()
    {
        QFETCH(bool, useMin);
        QFETCH(bool, useMax);
        QFETCH(double, value);
        QFETCH(double, clamped);
        // The rows are written for these bounds, 1 to 99, and both ends belong to the range.
        const Limits limits { useMin, useMax, 1, 99 };
        QCOMPARE(double(Clamp(value, limits)), clamped);
    }

    void stepped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<StepDirection>("direction");
        QTest::addColumn<double>("increment");
        QTest::addColumn<bool>("useMin");
        QTest::addColumn<bool>("useMax");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<double>("stepped");
        const StepDirection up = StepDirection::Up;
        const StepDirection down = StepDirection::Down;
        QTest::newRow("up inside") << 5.0 << up << 1.0 << true << true << false << 6.0;
        QTest::newRow("down inside") << 5.0 << down << 2.5 << true << true << true << 2.5;
        // Wrapping starts past the bound, not on it: 9 + 1 = 10 is still within the range.
        QTest::newRow("up onto max does not wrap") << 9.0 << up << 1.0 << true << true << true << 10.0;
        QTest::newRow("up past max stops") << 10.0 << up << 1.0 << true << true << false << 10.0;
        // 10 + 1 = 11 is over the maximum and goes to the other bound itself, 0; the overshoot of
        // 1 is not carried along.
        QTest::newRow("up past max wraps") << 10.0 << up << 1.0 << true << true << true << 0.0;
        QTest::newRow("down past min stops") << 0.5 << down << 1.0 << true << true << false << 0.0;
        QTest::newRow("down past min wraps") << 0.5 << down << 1.0 << true << true << true << 10.0;
        // Wrapping needs both bounds, as there is no opposite end to go to otherwise. With one
        // missing, the value stops at the bound that is set.
        QTest::newRow("no wrap without a min") << 10.0 << up << 1.0 << false << true << true << 10.0;
        QTest::newRow("no wrap without a max") << 0.0 << down << 1.0 << true << false << true << 0.0;
        QTest::newRow("no bounds") << 10.0 << up << 1.0 << false << false << true << 11.0;
        // The limits apply even without a step, so a value that is already outside is pulled back:
        // 12 becomes 10.
        QTest::newRow("no step still limits")
            << 12.0 << StepDirection::None << 1.0 << true << true << false << 10.0;
        QTest::newRow("large money steps exactly")
            << 999999999999998.0 << up << 1.0 << false << false << false << 999999999999999.0;
    }
    void stepped()
    {
        QFETCH(double, value);
        QFETCH(StepDirection, direction);
        QFETCH(double, increment);
        QFETCH(bool, useMin);
        QFETCH(bool, useMax);
        QFETCH(bool, wrap);
        QFETCH(double, stepped);
        // The bounds are 0 and 10 for all rows; a row only switches each of them on or off.
        const Limits limits { useMin, useMax, 0, 10 };
        QCOMPARE(double(Stepped(value, direction, increment, limits, wrap)), stepped);
    }
};

KESTREL_TEST(TestNumberRules)
#include "TestNumberRules.moc"
