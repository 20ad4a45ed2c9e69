/*
 * Feeds goods lines, mode and warning flags to TaxFreeVerdict::decide() and compares the label
 * texts, the red flag, the button states and the totals it returns. Small helpers build the lines,
 * so a table row needs just two yen amounts. Further tests call the parts separately: totalsOf(),
 * modeFromText() and the two functions that measure landing date to sale date. No window is
 * created and nothing is shared between tests, so each case depends on its own input alone.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/TaxFreeVerdict.h"

#include <QTest>

using V = TaxFreeVerdict;
// Lets Mode travel through addColumn and QFETCH, which store values by meta-type. The macro has to
// stand at global scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(TaxFreeVerdict::Mode)

namespace {

// The total price is given and the unit price is derived from it: 12000 for 3 pieces gives 4000
// each, and -4000 for -2 pieces gives 2000. Division truncates, so unit price times quantity may
// fall short of linePrice.
GoodsLine line(
    qint64 price, GoodsLine::GoodsType type, int quantity = 1, GoodsLine::State state = GoodsLine::State::Set)
{
    GoodsLine l;
    l.state = state;
    l.goodsType = type;
    l.quantity = quantity;
    // A quantity of zero would divide by zero, so such a line gets unit price 0.
    l.unitPrice = quantity == 0 ? 0 : price / quantity;
    l.linePrice = price;
    return l;
}

// One general line of G and one consumables line of K yen, each only when it is not zero.
GoodsLines sale(qint64 general, qint64 consumables)
{
    GoodsLines lines;
    // A negative amount goes with quantity -1, as on a cancellation: -10000 becomes one returned
    // piece at a positive unit price of 10000.
    if (general != 0)
        lines << line(general, GoodsLine::GoodsType::General, general < 0 ? -1 : 1);
    if (consumables != 0)
        lines << line(consumables, GoodsLine::GoodsType::Consumables, consumables < 0 ? -1 : 1);
    return lines;
}

// Builds the expected text of a label that shows several messages, one per row in the order given,
// with no newline after the last.
QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestTaxFreeVerdict : public QObject {
    Q_OBJECT

private slots:
    void verdict_data()
    {
        // Values streamed into a row must match these columns in order and exact type, which is
        // why the yen amounts carry the LL suffix; a plain int does not fit a qint64 column.
        QTest::addColumn<qint64>("general");
        QTest::addColumn<qint64>("consumables");
        QTest::addColumn<V::Mode>("mode");
        QTest::addColumn<bool>("sixMonth");
        QTest::addColumn<bool>("certificate");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("status2");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("consumPrint");
        QTest::addColumn<bool>("goodsPrint");

        const V::Mode n = V::Mode::New;
        const QString ok = V::sellableText();
        const QString under = V::underMinimumText();
        const QString general = V::generalPackingText();
        // One yen below the minimum. The refusal fills both labels, yet the goods list can still
        // be printed.
        QTest::newRow("4,999 general") << 4999LL << 0LL << n << false << false << false << under << under
                                       << true << false << false << true;
        // The minimum is inclusive: exactly 5,000 is accepted.
        QTest::newRow("5,000 general") << 5000LL << 0LL << n << false << false << false << general << ok
                                       << false << true << false << true;
        QTest::newRow("600,000 general, no ceiling") << 600000LL << 0LL << n << false << false << false
                                                     << general << ok << false << true << false << true;
        QTest::newRow("499,999 consumables")
            << 0LL << 499999LL << n << false << false << false << V::consumablesPackingText() << ok << false
            << true << true << true;
        // The consumables ceiling is exclusive: 499,999 passes above and 500,000 is refused. Both
        // print buttons stay on, since they depend on the goods present and not on the refusal.
        QTest::newRow("500,000 consumables")
            << 0LL << 500000LL << n << false << false << false << V::consumablesLimitText()
            << V::consumablesLimitText() << true << false << true << true;
        // Either amount would pass alone, as general goods have no ceiling and 250,000 is below
        // the one for consumables. Together they make 550,000 and are refused.
        QTest::newRow("300,000 and 250,000")
            << 300000LL << 250000LL << n << false << false << false << V::combinedLimitText()
            << V::combinedLimitText() << true << false << true << true;
        // Neither kind reaches 5,000 alone, but the sum does, so the sale passes with everything
        // treated as consumables.
        QTest::newRow("3,000 and 2,000: all consumables")
            << 3000LL << 2000LL << n << false << false << false << V::allConsumablesText() << ok << false
            << true << true << true;
        // Consumables of 2,000 miss the minimum alone, so all goods count as consumables; their
        // sum of 499,000 is still below 500,000.
        QTest::newRow("497,000 and 2,000: all consumables under the ceiling")
            << 497000LL << 2000LL << n << false << false << false << V::allConsumablesText() << ok << false
            << true << true << true;
        // The sum is 501,000, so the combined limit wins over the all-consumables message although
        // the consumables alone are under the minimum.
        QTest::newRow("498,000 and 3,000: the ceiling comes first")
            << 498000LL << 3000LL << n << false << false << false << V::combinedLimitText()
            << V::combinedLimitText() << true << false << true << true;
        QTest::newRow("10,000 and 10,000: packed apart")
            << 10000LL << 10000LL << n << false << false << false << V::separatePackingText() << ok << false
            << true << true << true;
        // Texts are present but empty here, unlike emptyListKeepsTheTexts(), where there are none.
        QTest::newRow("no confirmed line") << 0LL << 0LL << n << false << false << false << QString()
                                           << QString() << false << false << false << false;
        // The advice is added to the first label only; the second keeps the plain verdict and
        // sending stays possible.
        QTest::newRow("modification")
            << 5000LL << 0LL << V::Mode::Modification << false << false << false
            << lines({ general, QStringLiteral("金額の修正等で登録ができなくなった場合は"),
                   QStringLiteral("取消データで相殺の上、再作成してください。") })
            << ok << false << true << false << true;
        QTest::newRow("modification refused")
            << 4999LL << 0LL << V::Mode::Modification << false << false << false
            << lines({ under, V::modificationText() }) << under << true << false << false << true;
        // Red does not mean blocked: a cancellation is shown in red and can still be sent. The
        // minimum is not applied to its negative amount.
        QTest::newRow("cancellation record")
            << -10000LL << 0LL << V::Mode::Cancellation << false << false << false << V::cancellationText()
            << V::cancellationText() << true << true << false << true;
        // The six-month flag changes nothing for a cancellation.
        QTest::newRow("cancellation record over six months")
            << -10000LL << 0LL << V::Mode::Cancellation << true << false << false << V::cancellationText()
            << V::cancellationText() << true << true << false << true;
        QTest::newRow("viewing") << 10000LL << 0LL << V::Mode::Viewing << false << false << false << QString()
                                 << QString() << true << false << false << true;
        // Browsing turns off sending without touching the texts or the colour.
        QTest::newRow("headquarters browse") << 10000LL << 0LL << n << false << false << true << general << ok
                                             << false << false << false << true;
        // The two labels differ in their brackets: full-width around 184日 in the first, half-width
        // in the second.
        QTest::newRow("six months")
            << 10000LL << 0LL << n << true << false << false
            << lines({ general, QStringLiteral("上陸より6カ月（184日）を過ぎているため免税販売　不可") })
            << QStringLiteral("上陸より6カ月(184日)を過ぎているため免税販売　不可") << true << false << false
            << true;
        QTest::newRow("old certificate")
            << 0LL << 10000LL << n << false << true << false
            << lines({ V::consumablesPackingText(),
                   QStringLiteral("証明書類：入国日の6カ月前の日以降に発行された書類でないため免税不可") })
            << V::certificateText() << true << false << true << true;
        // Messages pile up in the first label in a fixed order: packing, six months, certificate,
        // modification. The second label holds one refusal, and the certificate replaces the
        // six-month text.
        QTest::newRow("six months and old certificate, modified")
            << 10000LL << 0LL << V::Mode::Modification << true << true << false
            << lines({ general, V::sixMonthText(true), V::certificateText(), V::modificationText() })
            << V::certificateText() << true << false << false << true;
        // The warning is shown even with nothing to sell, but both print buttons stay off.
        QTest::newRow("six months without goods")
            << 0LL << 0LL << n << true << false << false << V::sixMonthText(true) << V::sixMonthText(false)
            << true << false << false << false;
    }
    void verdict()
    {
        QFETCH(qint64, general);
        QFETCH(qint64, consumables);
        QFETCH(V::Mode, mode);
        QFETCH(bool, sixMonth);
        QFETCH(bool, certificate);
        QFETCH(bool, browse);
        V::Input input;
        input.lines = sale(general, consumables);
        input.mode = mode;
        input.sixMonthShown = sixMonth;
        input.certificateTooOldShown = certificate;
        input.browseMode = browse;
        const V::Result result = V::decide(input);
        // A failed QVERIFY leaves the function, so the lines below read texts only when it is
        // there.
        QVERIFY(result.texts);
        QTEST(result.texts->statusLabel, "status");
        QTEST(result.texts->statusLabel2, "status2");
        QTEST(result.texts->red, "red");
        QTEST(result.sendEnabled, "send");
        QTEST(result.consumPrintEnabled, "consumPrint");
        QTEST(result.goodsPrintEnabled, "goodsPrint");
        // Totals are checked in every row, so a refusal or a mode must not alter them.
        QCOMPARE(result.totals.sumTotal, general + consumables);
        QCOMPARE(result.totals.generalTotal, general);
        QCOMPARE(result.totals.consumTotal, consumables);
    }

    void totalsCountOnlyConfirmedLines()
    {
        // The expected figures come from the three confirmed lines: 7000 + 12000 - 4000 = 15000
        // yen, 2 + 3 - 2 = 3 pieces, and 3 - 2 = 1 bottle. The Input and Change lines carry large
        // amounts so that counting one would show at once.
        GoodsLine wine = line(12000, GoodsLine::GoodsType::Consumables, 3);
        wine.liquor = true;
        wine.lqBottles = 3;
        GoodsLine sake = line(-4000, GoodsLine::GoodsType::Consumables, -2);
        sake.liquor = true;
        sake.lqBottles = -2;
        const GoodsLines lines { line(7000, GoodsLine::GoodsType::General, 2), wine, sake,
            line(900000, GoodsLine::GoodsType::General, 1, GoodsLine::State::Input),
            line(800000, GoodsLine::GoodsType::Consumables, 1, GoodsLine::State::Change) };
        const V::Totals t = V::totalsOf(lines);
        QCOMPARE(t.sumTotal, 15000);
        QCOMPARE(t.totalCount, 3);
        QCOMPARE(t.generalTotal, 7000);
        QCOMPARE(t.consumTotal, 8000);
        QCOMPARE(t.lqTotal, 8000);
        QCOMPARE(t.lqTotalNum, 1);
        QCOMPARE(t.confirmedLines, 3);
    }

    void totalsDoNotWrap()
    {
        GoodsLines lines;
        // Three lines of 999,999,999 add up to 2,999,999,997, more than a signed 32-bit integer
        // can hold (2,147,483,647), so the sum has to be kept in 64 bits.
        for (int i = 0; i < 3; ++i)
            lines << line(999999999, GoodsLine::GoodsType::General, 9999);
        QCOMPARE(V::totalsOf(lines).sumTotal, 2999999997LL);
        QCOMPARE(V::totalsOf(lines).totalCount, 29997);
    }

    void unconfirmedLinesAloneAreNoSale()
    {
        V::Input input;
        // A line in state Change is in the list but not confirmed, so decide() must treat the sale
        // as empty.
        input.lines = { line(10000, GoodsLine::GoodsType::General, 1, GoodsLine::State::Change) };
        const V::Result result = V::decide(input);
        QCOMPARE(result.texts->statusLabel, QString());
        QVERIFY(!result.sendEnabled);
        QVERIFY(!result.goodsPrintEnabled);
    }

    void receiptAutoFill_data()
    {
        QTest::addColumn<bool>("autoFill");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<bool>("filled");
        QTest::newRow("on") << true << true << true;
        QTest::newRow("off") << false << true << false;
        // With nothing confirmed the receipt sum has no value at all, rather than a zero that
        // could be written over an entry.
        QTest::newRow("on without a confirmed line") << true << false << false;
    }
    void receiptAutoFill()
    {
        QFETCH(bool, autoFill);
        QFETCH(bool, withLine);
        V::Input input;
        input.receiptAutoFill = autoFill;
        if (withLine)
            input.lines = sale(6000, 1500);
        const V::Result result = V::decide(input);
        QTEST(result.receiptSum.has_value(), "filled");
        if (result.receiptSum)
            QCOMPARE(*result.receiptSum, 7500);
    }

    void emptyListKeepsTheTexts()
    {
        V::Input input;
        // hasLines outranks the mode: a cancellation would otherwise produce its own text, but
        // here no texts are returned.
        input.hasLines = false;
        input.mode = V::Mode::Cancellation;
        const V::Result result = V::decide(input);
        QVERIFY(!result.texts);
        QVERIFY(!result.sendEnabled);
        QVERIFY(!result.consumPrintEnabled && !result.goodsPrintEnabled);
        QCOMPARE(result.totals.sumTotal, 0);
    }

    void modeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<V::Mode>("mode");
        QTest::newRow("新規") << QStringLiteral("新規") << V::Mode::New;
        QTest::newRow("修正") << QStringLiteral("修正") << V::Mode::Modification;
        QTest::newRow("取消") << QStringLiteral("取消") << V::Mode::Cancellation;
        QTest::newRow("確認") << QStringLiteral("確認") << V::Mode::Viewing;
        // Empty text counts as a new sale.
        QTest::newRow("empty") << QString() << V::Mode::New;
    }
    void modeFromText()
    {
        QFETCH(QString, text);
        QTEST(V::modeFromText(text), "mode");
    }

    void landingToSale_data()
    {
        QTest::addColumn<QDate>("landing");
        QTest::addColumn<QDate>("sale");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("183 days") << QDate(2024, 1, 1) << QDate(2024, 7, 2) << 183LL << false;
        QTest::newRow("184 days") << QDate(2024, 1, 1) << QDate(2024, 7, 3) << 184LL << true;
        // The distance is taken without sign, so swapped dates give 184 and not -184, and count as
        // too long.
        QTest::newRow("sale before landing") << QDate(2024, 7, 3) << QDate(2024, 1, 1) << 184LL << true;
        QTest::newRow("same day") << QDate(2024, 5, 10) << QDate(2024, 5, 10) << 0LL << false;
        QTest::newRow("over a year end") << QDate(2023, 12, 31) << QDate(2024, 7, 2) << 184LL << true;
    }
    void landingToSale()
    {
        QFETCH(QDate, landing);
        QFETCH(QDate, sale);
        QTEST(LandingToSaleDays(landing, sale), "days");
        QTEST(LandingTooLongAgo(landing, sale), "tooLong");
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its meta-object code in the same translation unit.
KESTREL_TEST(TestTaxFreeVerdict)
#include "TestTaxFreeVerdict.moc"
