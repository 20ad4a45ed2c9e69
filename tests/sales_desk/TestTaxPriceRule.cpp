/*
 * Checks how a price that includes tax becomes the unit price before tax. Each data slot fills a
 * table, and Qt runs the slot of the same name without the _data ending once per row. The first
 * pair calls the static calculation with a rate and a rounding, the second asks a rule object to
 * pick its rate by choice, and the third looks at which rates give a result. The result is an
 * optional, so a refusal shows as an empty value and not as a number.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/TaxPriceRule.h"

#include <QTest>
#include <limits>

using Rounding = TaxPriceRule::Rounding;
using Choice = TaxPriceRule::RateChoice;

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file; without it the class has
// no meta-object and does not link.
class TestTaxPriceRule : public QObject {
    Q_OBJECT

private slots:
    // One row per price and rate, with the result under each of the three rounding items.
    void unitPrice_data()
    {
        // Qt checks each streamed value against its column's type, hence the qint64(...) around
        // literals, while the int column takes plain ones.
        QTest::addColumn<qint64>("price");
        QTest::addColumn<int>("rate");
        // The rounding names apply to the tax and not to the unit price: 1,000 at 10 % contains
        // 90.9 tax, cut to 90, which leaves 910. Taking the tax up to 91 leaves 909.
        QTest::addColumn<qint64>("truncate"); // 切捨て
        QTest::addColumn<qint64>("round"); // 四捨五入
        QTest::addColumn<qint64>("roundUp"); // 切上げ
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();

        QTest::newRow("whole quotient 1,100 at 10 %")
            << qint64(1100) << 10 << qint64(1000) << qint64(1000) << qint64(1000);
        QTest::newRow("1,000 at 10 %") << qint64(1000) << 10 << qint64(910) << qint64(909) << qint64(909);
        QTest::newRow("999 at 10 %") << qint64(999) << 10 << qint64(909) << qint64(908) << qint64(908);
        QTest::newRow("108 at the reduced 8 %")
            << qint64(108) << 8 << qint64(100) << qint64(100) << qint64(100);
        // The tax is 0.09 here. Rounded up it becomes 1 and uses up the whole price.
        QTest::newRow("1 yen at 10 %") << qint64(1) << 10 << qint64(1) << qint64(1) << qint64(0);
        QTest::newRow("zero price") << qint64(0) << 10 << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("rate 0 is the price itself")
            << qint64(1001) << 0 << qint64(1001) << qint64(1001) << qint64(1001);
        // 5 × 100 / 200 is 2.5. A tie is settled on the unit price, towards the even neighbour.
        QTest::newRow("tie at 100 % to the even 2")
            << qint64(5) << 100 << qint64(3) << qint64(2) << qint64(2);
        // 3.5 goes up to 4 where 2.5 went down to 2, so this pair tells ties-to-even from plain
        // half-up or half-down.
        QTest::newRow("tie at 100 % to the even 4")
            << qint64(7) << 100 << qint64(4) << qint64(4) << qint64(3);
        QTest::newRow("negative mirrors 1,000")
            << qint64(-1000) << 10 << qint64(-910) << qint64(-909) << qint64(-909);
        QTest::newRow("negative whole quotient")
            << qint64(-1100) << 10 << qint64(-1000) << qint64(-1000) << qint64(-1000);
        QTest::newRow("negative tie") << qint64(-5) << 100 << qint64(-3) << qint64(-2) << qint64(-2);
        // The quotient is 909,090,908.18, so Truncate alone gives the higher number.
        QTest::newRow("field maximum at 10 %")
            << qint64(999999999) << 10 << qint64(909090909) << qint64(909090908) << qint64(909090908);
        QTest::newRow("field maximum at 8 %")
            << qint64(999999999) << 8 << qint64(925925925) << qint64(925925925) << qint64(925925925);
        QTest::newRow("field minimum at 10 %")
            << qint64(-999999999) << 10 << qint64(-909090909) << qint64(-909090908) << qint64(-909090908);
        // Price × 100 would overflow here; the rule never forms it.
        QTest::newRow("64-bit maximum at 10 %") << max << 10 << qint64(8384883669867978007)
                                                << qint64(8384883669867978006) << qint64(8384883669867978006);
        QTest::newRow("64-bit maximum at 1 %") << max << 1 << qint64(9132051521638391889)
                                               << qint64(9132051521638391888) << qint64(9132051521638391888);
        // The maximum is odd, so halving it ends in .5: a tie at full 64-bit size, which goes to
        // the even …904.
        QTest::newRow("64-bit maximum at 100 %")
            << max << 100 << qint64(4611686018427387904) << qint64(4611686018427387904)
            << qint64(4611686018427387903);
        QTest::newRow("64-bit maximum at 0 %") << max << 0 << max << max << max;
        QTest::newRow("64-bit minimum at 0 %") << min << 0 << min << min << min;
        // The minimum's magnitude is one more than the maximum, so it cannot be negated within
        // qint64.
        QTest::newRow("64-bit minimum at 10 %")
            << min << 10 << qint64(-8384883669867978008) << qint64(-8384883669867978007)
            << qint64(-8384883669867978007);
        QTest::newRow("64-bit minimum at 1 %")
            << min << 1 << qint64(-9132051521638391890) << qint64(-9132051521638391889)
            << qint64(-9132051521638391889);
    }
    void unitPrice()
    {
        QFETCH(qint64, price);
        QFETCH(int, rate);
        QFETCH(qint64, truncate);
        QFETCH(qint64, round);
        QFETCH(qint64, roundUp);
        // Comparing with a filled optional makes an empty result fail just as a wrong number does.
        QCOMPARE(TaxPriceRule::unitPrice(price, rate, Rounding::Truncate), std::optional<qint64>(truncate));
        QCOMPARE(TaxPriceRule::unitPrice(price, rate, Rounding::Round), std::optional<qint64>(round));
        QCOMPARE(TaxPriceRule::unitPrice(price, rate, Rounding::RoundUp), std::optional<qint64>(roundUp));
    }

    void choosesTheRate_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("standard 10 %") << int(Choice::Standard) << qint64(1100) << qint64(1000);
        QTest::newRow("reduced 8 %") << int(Choice::Reduced) << qint64(108) << qint64(100);
        QTest::newRow("no rate is the price itself") << int(Choice::None) << qint64(999) << qint64(999);
    }
    void choosesTheRate()
    {
        QFETCH(int, choice);
        QFETCH(qint64, price);
        QFETCH(qint64, expected);
        // The prices tell the two rates apart: 1,100 taken at 8 % would give 1,019 and not 1,000.
        const TaxPriceRule rule(10, 8, Rounding::Round);
        QCOMPARE(rule.unitPrice(price, Choice(choice)), std::optional<qint64>(expected));
    }

    // A rate outside 0 to 100 would divide by zero or below 100 and could overflow: refused.
    void refusesRatesOutsideTheRange_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("-100 would divide by zero") << -100 << false;
        // 101 would still give a usable divisor; it is refused because 100 is the upper limit.
        QTest::newRow("101") << 101 << false;
        QTest::newRow("int minimum") << std::numeric_limits<int>::min() << false;
        QTest::newRow("int maximum") << std::numeric_limits<int>::max() << false;
    }
    void refusesRatesOutsideTheRange()
    {
        QFETCH(int, rate);
        QFETCH(bool, valid);
        // The largest price must still give a result at the accepted ends, 0 and 100.
        const qint64 max = std::numeric_limits<qint64>::max();
        QCOMPARE(TaxPriceRule::unitPrice(max, rate, Rounding::Truncate).has_value(), valid);
        // Both rates are set to the tested one, so the refusal must also come through the rule
        // object.
        QCOMPARE(
            TaxPriceRule(rate, rate, Rounding::Round).unitPrice(1000, Choice::Reduced).has_value(), valid);
    }
};

KESTREL_TEST(TestTaxPriceRule)
#include "TestTaxPriceRule.moc"
