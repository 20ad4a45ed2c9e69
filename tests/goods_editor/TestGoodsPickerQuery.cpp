/*
 * Builds the four code pickers' statements with GoodsPickerQuery, runs them and compares the codes
 * returned, their order and the column titles. Liquor codes are read from the local database and
 * the other three lists from the goods database; connectionOf makes that choice for every test.
 * codesOf then runs a statement and reduces its rows to trimmed codes. GoodsPickerSamples has to
 * exist before a statement runs, because the connections are looked up by name and not taken from
 * the samples object.
 */
#include "GoodsPickerSamples.h"

#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsPickerQuery.h"
#include "shared/SqlHelpers.h"

#include <QTemporaryDir>
#include <QTest>

// Lets a GoodsPicker travel in a QVariant, which addColumn and QFETCH need. It has to stand at
// global scope, ahead of the first use.
Q_DECLARE_METATYPE(GoodsPicker)

// The pickers' statements run against sample tables, without a window.
class TestGoodsPickerQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<GoodsPickerSamples> m_samples;

    // A picker added to the enum falls through to the goods database unless it is named here.
    static QSqlDatabase connectionOf(GoodsPicker picker)
    {
        return PantrixDatabase::database(
            picker == GoodsPicker::LqCode ? PantrixDatabase::kLocal : PantrixDatabase::kGoods);
    }
    // The codes of the statement's rows, without the CHAR padding.
    static QStringList codesOf(GoodsPicker picker, const PickerStatement &statement)
    {
        QStringList found;
        // The code is the first column in all four lists. CHAR columns come back filled with
        // blanks, so untrimmed codes would not equal the expected ones.
        for (const QStringList &row : ReadPickerRows(connectionOf(picker), statement))
            found << TrimCharPadding(row.at(0));
        return found;
    }
    static TColumnSort sort(int index, bool desc)
    {
        TColumnSort s;
        s.Index = index;
        s.SortDesc = desc;
        return s;
    }

private slots:
    void initTestCase()
    {
        m_samples = std::make_unique<GoodsPickerSamples>();
        // Stops the run with the samples' own error text; otherwise every later test would fail
        // for a less obvious reason.
        QVERIFY2(m_samples->isValid(), qPrintable(m_samples->error()));
    }
    void cleanupTestCase() { m_samples.reset(); }

    void openingAndShowingLists_data()
    {
        QTest::addColumn<GoodsPicker>("picker");
        QTest::addColumn<bool>("showing");
        QTest::addColumn<QStringList>("codes");
        // 12 stands before 03, so the list is not sorted by code and must not be made so.
        QTest::newRow("categories in the table's order")
            << GoodsPicker::Category << true << QStringList { "01", "12", "03" };
        QTest::newRow("colours") << GoodsPicker::Color << true << QStringList { "05", "07" };
        // The same order as an ascending sort by supplier name in orders_data: both go by the
        // reading, not by the code or the written name.
        QTest::newRow("suppliers by reading, 77777 left out")
            << GoodsPicker::Supplier << false << QStringList { "30005", "20003", "10002", "00004", "00001" };
        QTest::newRow("liquor codes at showing, by code")
            << GoodsPicker::LqCode << true << QStringList { "001", "002", "011" };
    }
    void openingAndShowingLists()
    {
        QFETCH(GoodsPicker, picker);
        QFETCH(bool, showing);
        QFETCH(QStringList, codes);
        const GoodsPickerQuery query(picker);
        QCOMPARE(codesOf(picker, showing ? query.showingList() : query.openingList()), codes);
    }

    void categoryRowsCarryTheirTaxName()
    {
        const QList<QStringList> rows = ReadPickerRows(
            connectionOf(GoodsPicker::Category), GoodsPickerQuery(GoodsPicker::Category).showingList());
        QCOMPARE(rows.size(), 3);
        // A copy, because the list of rows is const and the loop below trims the values in place.
        QStringList second = rows.at(1);
        for (QString &value : second)
            value = TrimCharPadding(value);
        QCOMPARE(second, (QStringList { "12", "食品", "1", "軽減税率" }));
        // Category 03 must stay in the list with an empty tax name. Leaving out categories without
        // a tax class would already break the row count above.
        QCOMPARE(rows.at(2).at(3), QString()); // no tax class
    }

    void supplierSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("hiragana finds the katakana reading") << "しょうじ" << QStringList { "10002" };
        // Half-width katakana is widened before it is compared with the reading, so this finds
        // トンヤ.
        QTest::newRow("half-width katakana finds the reading") << "ﾄﾝﾔ" << QStringList { "00001" };
        // The name is compared with the text as typed. Turned into katakana only, さくら would not
        // match a name written in hiragana.
        QTest::newRow("name as typed") << "さくら" << QStringList { "10002" };
        QTest::newRow("full-width digits find the code") << "１０００２" << QStringList { "10002" };
        QTest::newRow("apostrophe") << "O'B" << QStringList { "20003" };
        // The code 77777 does contain a 7, so the empty result shows that this supplier is
        // excluded apart from the text match. The next two rows repeat that for its name and
        // reading.
        QTest::newRow("77777 by its code") << "7" << QStringList {};
        QTest::newRow("77777 by its name") << "諸口" << QStringList {};
        QTest::newRow("77777 by its reading") << "しょくち" << QStringList {};
        QTest::newRow("percent is a wildcard")
            << "%" << QStringList { "30005", "20003", "10002", "00004", "00001" };
        QTest::newRow("underscore is a wildcard") << "果1_0" << QStringList { "00004" };
        QTest::newRow("empty text lists all but 77777")
            << "" << QStringList { "30005", "20003", "10002", "00004", "00001" };
    }
    void supplierSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        const GoodsPickerQuery query(GoodsPicker::Supplier);
        const PickerStatement statement = query.search(text, sort(1, false));
        // One value comes first whatever the text. With an empty text it must be the only one, so
        // no pattern is bound at all.
        QVERIFY(!text.isEmpty() || statement.values.size() == 1);
        // Skips that leading value; the rest are patterns that match anywhere in a column, hence
        // the percent sign in front.
        for (const QVariant &value : statement.values.mid(1))
            QVERIFY(value.toString().startsWith(QLatin1Char('%')));
        QCOMPARE(codesOf(GoodsPicker::Supplier, statement), codes);
    }

    void orders_data()
    {
        QTest::addColumn<GoodsPicker>("picker");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("titles");
        // The first character is ignored: 10002 sorts as 0002 and 00004 as 0004, so 10002 comes
        // first. By the whole code 00004 would be second.
        QTest::newRow("supplier code: by its last four characters")
            << GoodsPicker::Supplier << 0 << false
            << QStringList { "00001", "10002", "20003", "00004", "30005" }
            << QStringList { "コード▽", "取引先名", "KANA" };
        QTest::newRow("supplier code, descending")
            << GoodsPicker::Supplier << 0 << true
            << QStringList { "30005", "00004", "20003", "10002", "00001" }
            << QStringList { "コード△", "取引先名", "KANA" };
        QTest::newRow("supplier name: by reading")
            << GoodsPicker::Supplier << 1 << false
            << QStringList { "30005", "20003", "10002", "00004", "00001" }
            << QStringList { "コード", "取引先名▽", "KANA" };
        QTest::newRow("supplier name, descending")
            << GoodsPicker::Supplier << 1 << true
            << QStringList { "00001", "00004", "10002", "20003", "30005" }
            << QStringList { "コード", "取引先名△", "KANA" };
        QTest::newRow("liquor code descending")
            << GoodsPicker::LqCode << 0 << true << QStringList { "011", "002", "001" }
            << QStringList { "コード△", "名称" };
        // By name the three codes come in the order 011, 002, 001, which here equals descending
        // code order; only the titles tell the two sorts apart.
        QTest::newRow("liquor name") << GoodsPicker::LqCode << 1 << false
                                     << QStringList { "011", "002", "001" }
                                     << QStringList { "コード", "名称▽" };
        // The empty code list is a signal to the test to skip the search and look at the titles
        // alone.
        QTest::newRow("no sort column: no mark")
            << GoodsPicker::LqCode << -1 << false << QStringList {} << QStringList { "コード", "名称" };
    }
    void orders()
    {
        QFETCH(GoodsPicker, picker);
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, titles);
        const GoodsPickerQuery query(picker);
        // Position -1 names no column to order by, so a search is run only where codes are
        // expected.
        if (!codes.isEmpty())
            QCOMPARE(codesOf(picker, query.search(QString(), sort(index, desc))), codes);
        QCOMPARE(query.titles(sort(index, desc)), titles);
    }

    void liquorSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // Finds 002 as well because the text may stand anywhere in the name, as in 合成清酒.
        QTest::newRow("name") << "清酒" << QStringList { "001", "002" };
        // Read as 01, which is found at the end of 001 and of 011 but not in 002.
        QTest::newRow("full-width code") << "０１" << QStringList { "001", "011" };
        // Unlike the supplier search, this one leaves half-width katakana alone, so a name written
        // ビール is not found.
        QTest::newRow("half-width katakana is matched as typed") << "ﾋﾞｰﾙ" << QStringList {};
        QTest::newRow("quote") << "'" << QStringList {};
    }
    void liquorSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QCOMPARE(
            codesOf(GoodsPicker::LqCode, GoodsPickerQuery(GoodsPicker::LqCode).search(text, sort(0, false))),
            codes);
    }

    void choiceTakesTheCodesFirstCharacters_data()
    {
        QTest::addColumn<GoodsPicker>("picker");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // The sample codes are one character longer than the picker keeps, to show the cut: 123
        // gives 12, 000012 gives 00001 and 0011 gives 001. The colour row has a padding blank in
        // that place instead.
        QTest::newRow("category, 2") << GoodsPicker::Category
                                     << QStringList { "123", "食品", "1", "軽減税率" } << "12"
                                     << "食品";
        QTest::newRow("colour, 2") << GoodsPicker::Color << QStringList { "05 ", "赤" } << "05"
                                   << "赤";
        QTest::newRow("supplier, 5") << GoodsPicker::Supplier << QStringList { "000012", "問屋", "トンヤ" }
                                     << "00001"
                                     << "問屋";
        // The name loses its trailing blanks too, but is not cut to a length.
        QTest::newRow("liquor, 3") << GoodsPicker::LqCode << QStringList { "0011", "清酒  " } << "001"
                                   << "清酒";
    }
    void choiceTakesTheCodesFirstCharacters()
    {
        QFETCH(GoodsPicker, picker);
        QFETCH(QStringList, row);
        QFETCH(QString, code);
        QFETCH(QString, name);
        // choice() works on the row it is handed and reads no table, so rows that are not in the
        // samples will do.
        const CodeAndName chosen = GoodsPickerQuery(picker).choice(row);
        QCOMPARE(chosen.code, code);
        QCOMPARE(chosen.name, name);
    }
};

KESTREL_TEST(TestGoodsPickerQuery)
#include "TestGoodsPickerQuery.moc"
