/*
 * Checks the arithmetic and the refusal rules for one line of goods, with no database or window
 * involved. Most slots are tables of rows that pass plain numbers to the static functions of
 * GoodsLineRules. The confirmation slot fills a GoodsLine and expects either no refusal or a
 * particular text, and the liquor slots use a small set of bands built in the test. The rows sit
 * mainly at the edges: field limits, bounds, truncation and the borders between bands.
 */
#include "testsupport/TestRegistry.h"

#include "core/GoodsLineRules.h"

#include <QTest>

class TestGoodsLineRules : public QObject {
    Q_OBJECT

    static GoodsLine confirmable()
    {
        GoodsLine line;
        line.goodsName = QStringLiteral("緑茶");
        line.unitPrice = 1000;
        line.quantity = 2;
        return line;
    }

private slots:
    // The largest fields give 999,999,999 × 9,999 = 9,998,999,990,001, far beyond 32 bits, so the
    // product has to be formed in 64 bits. Where even those overflow, the result stops at the
    // limit that matches the sign.
    void linePrice_data()
    {
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::newRow("plain") << qint64(1500) << qint64(3) << qint64(4500);
        QTest::newRow("largest fields") << qint64(999999999) << qint64(9999) << qint64(9998999990001);
        QTest::newRow("smallest fields") << qint64(-999999999) << qint64(9999) << qint64(-9998999990001);
        QTest::newRow("return") << qint64(1200) << qint64(-2) << qint64(-2400);
        QTest::newRow("both negative") << qint64(-5) << qint64(-3) << qint64(15);
        QTest::newRow("saturates, never wraps")
            << std::numeric_limits<qint64>::max() << qint64(2) << std::numeric_limits<qint64>::max();
        QTest::newRow("saturates below")
            << std::numeric_limits<qint64>::max() << qint64(-2) << std::numeric_limits<qint64>::min();
    }
    void linePrice()
    {
        QFETCH(qint64, unitPrice);
        QFETCH(qint64, quantity);
        QFETCH(qint64, price);
        QCOMPARE(GoodsLineRules::linePrice(unitPrice, quantity), price);
    }

    // Several rows break more than one rule to fix the order of the checks: double quote, then
    // empty name, then price 0, whatever the liquor fields say. The double quote row also has
    // price 0 and liquor without 酒税抜, yet it must report the quote, and it is the one row that
    // expects plainBox.
    void confirmation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("liquor");
        QTest::addColumn<bool>("taxExcluded");
        QTest::addColumn<QString>("text"); // empty: accepted
        QTest::addColumn<bool>("plainBox");
        const QString ok = QStringLiteral("緑茶");
        QTest::newRow("accepted") << ok << qint64(1000) << 2 << false << false << QString() << false;
        QTest::newRow("negative accepted")
            << ok << qint64(1000) << -2 << false << false << QString() << false;
        QTest::newRow("double quote first") << QStringLiteral("6\"人形") << qint64(0) << 0 << true << false
                                            << GoodsLineRules::doubleQuoteText() << true;
        QTest::newRow("empty name") << QString() << qint64(0) << 1 << false << false
                                    << GoodsLineRules::emptyNameText() << false;
        QTest::newRow("price 0 by quantity")
            << ok << qint64(1000) << 0 << false << false << GoodsLineRules::zeroPriceText() << false;
        QTest::newRow("price 0 by unit price")
            << ok << qint64(0) << 3 << true << false << GoodsLineRules::zeroPriceText() << false;
        QTest::newRow("at the upper bound")
            << ok << qint64(999999999) << 1 << false << false << QString() << false;
        QTest::newRow("at the lower bound")
            << ok << qint64(999999999) << -1 << false << false << QString() << false;
        // 500,000,000 × 2 = 1,000,000,000 is one more than the largest accepted price of
        // 999,999,999. The bound applies to the line price, since both fields are acceptable by
        // themselves.
        QTest::newRow("beyond the bound")
            << ok << qint64(500000000) << 2 << false << false << GoodsLineRules::priceRangeText() << false;
        QTest::newRow("beyond the lower bound") << ok << qint64(-999999999) << 9999 << false << false
                                                << GoodsLineRules::priceRangeText() << false;
        QTest::newRow("liquor without 酒税抜")
            << ok << qint64(1000) << 1 << true << false << GoodsLineRules::notTaxExcludedText() << false;
        QTest::newRow("liquor with 酒税抜") << ok << qint64(1000) << 1 << true << true << QString() << false;
    }
    void confirmation()
    {
        QFETCH(QString, name);
        QFETCH(qint64, unitPrice);
        QFETCH(int, quantity);
        QFETCH(bool, liquor);
        QFETCH(bool, taxExcluded);
        QFETCH(QString, text);
        QFETCH(bool, plainBox);
        GoodsLine line = confirmable();
        line.goodsName = name;
        line.unitPrice = unitPrice;
        line.quantity = quantity;
        line.liquor = liquor;
        line.lqTaxExcluded = taxExcluded;
        const auto refusal = GoodsLineRules::confirmationRefusal(line);
        // An empty expected text stands for acceptance, so a refusal has to exist exactly when the
        // row names a text.
        QCOMPARE(refusal.has_value(), !text.isEmpty());
        if (refusal) {
            QCOMPARE(refusal->text, text);
            QCOMPARE(refusal->plainBox, plainBox);
        }
    }

    void texts()
    {
        QCOMPARE(GoodsLineRules::doubleQuoteText(), QStringLiteral("エラー：品名に「\"」は使用できません。"));
        QCOMPARE(GoodsLine::stateText(GoodsLine::State::Input), QStringLiteral("Input"));
        QCOMPARE(GoodsLine::stateText(GoodsLine::State::Set), QStringLiteral("Set"));
        QCOMPARE(GoodsLine::stateText(GoodsLine::State::Change), QStringLiteral("Change"));
        // After a change the state is Input or Change depending on the flag; neither value leads
        // to Set.
        QCOMPARE(GoodsLineRules::stateAfterChange(false), GoodsLine::State::Input);
        QCOMPARE(GoodsLineRules::stateAfterChange(true), GoodsLine::State::Change);
    }

    // The tax is rate × capacity divided by 1,000,000, with the multiplication first and the
    // fraction cut off: 175,000 × 720 gives 126, and 2,000 − 126 = 1,874. A rate and capacity of 1
    // give 0.
    void liquorTax_data()
    {
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<qint64>("tax");
        QTest::addColumn<qint64>("withoutTax");
        // 36,000 × 750 / 10^6 is exactly 27; in floating point 36000 / 1000 / 1000 × 750 gives 26.999…
        QTest::newRow("36,000 × 750")
            << qint64(36000) << qint64(750) << qint64(3000) << qint64(27) << qint64(2973);
        QTest::newRow("1,000,000 × 700")
            << qint64(1000000) << qint64(700) << qint64(10000) << qint64(700) << qint64(9300);
        QTest::newRow("175,000 × 720")
            << qint64(175000) << qint64(720) << qint64(2000) << qint64(126) << qint64(1874);
        QTest::newRow("truncated") << qint64(1) << qint64(1) << qint64(500) << qint64(0) << qint64(500);
        // 9,999,999 × 9,999,999 needs 64 bits before the division. With a unit price of 0 the
        // result is −99,999,980: the price without tax may go below zero and is not held at 0.
        QTest::newRow("largest fields")
            << qint64(9999999) << qint64(9999999) << qint64(0) << qint64(99999980) << qint64(-99999980);
    }
    void liquorTax()
    {
        QFETCH(qint64, rate);
        QFETCH(qint64, capacity);
        QFETCH(qint64, unitPrice);
        QFETCH(qint64, tax);
        QFETCH(qint64, withoutTax);
        QCOMPARE(GoodsLineRules::liquorTaxPerContainer(rate, capacity), tax);
        QCOMPARE(GoodsLineRules::unitPriceWithoutLiquorTax(unitPrice, rate, capacity), withoutTax);
    }

    // A band includes its lower bound but not its upper one, and the fraction of a degree is
    // dropped before calculating. The rate is the band's base plus its step for each degree above
    // the threshold: 19.9 counts as 19, so 200,000 + 2,000 × (19 − 13) = 212,000.
    void liquorRate_data()
    {
        using O = GoodsLineRules::LiquorRate::Outcome;
        QTest::addColumn<int>("alcoholTenths");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("rate");
        // Bands of one code: 12-13 with threshold 11, 13-20 with threshold 13, 20-22 with threshold 21.
        QTest::newRow("12.9 in 12-13 computes with 12")
            << 129 << int(O::Computed) << qint64(100000 + 1000 * 1);
        QTest::newRow("12.0 at a band's bottom") << 120 << int(O::Computed) << qint64(101000);
        QTest::newRow("13.0 at the band's top goes on") << 130 << int(O::Computed) << qint64(200000);
        QTest::newRow("19.9 in 13-20") << 199 << int(O::Computed) << qint64(200000 + 2000 * 6);
        // 20.0 falls in the band 20-22, whose threshold is 21. A band was found but its formula
        // does not apply yet, which is a different outcome from NoBand; the rate is 0 in both
        // cases.
        QTest::newRow("20.0 at a band's top is in the next") << 200 << int(O::BelowThreshold) << qint64(0);
        QTest::newRow("21.5 above the threshold") << 215 << int(O::Computed) << qint64(300000);
        QTest::newRow("below every band") << 110 << int(O::NoBand) << qint64(0);
        QTest::newRow("22.0 above every band") << 220 << int(O::NoBand) << qint64(0);
    }
    void liquorRate()
    {
        QFETCH(int, alcoholTenths);
        QFETCH(int, outcome);
        QFETCH(qint64, rate);
        // After the code, the numbers are the lower and upper bound in whole degrees, the
        // threshold, the step per degree and the base rate. The strength passed in is in tenths,
        // so 129 means 12.9.
        const QList<LiquorTaxBand> bands {
            { QStringLiteral("13"), 12, 13, 11, 1000, 100000, {} },
            { QStringLiteral("13"), 13, 20, 13, 2000, 200000, {} },
            { QStringLiteral("13"), 20, 22, 21, 3000, 300000, {} },
        };
        const auto result = GoodsLineRules::liquorRate(bands, alcoholTenths);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.rate, rate);
    }

    // 15.0 lies inside a band of the table above, so NoBand can come just from the empty list,
    // which must be accepted as input.
    void liquorRateWithoutBands()
    {
        QCOMPARE(GoodsLineRules::liquorRate({}, 150).outcome, GoodsLineRules::LiquorRate::Outcome::NoBand);
    }
};

KESTREL_TEST(TestGoodsLineRules)
#include "TestGoodsLineRules.moc"
