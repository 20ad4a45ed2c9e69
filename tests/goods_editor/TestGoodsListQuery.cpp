/*
 * Runs the goods list's statements against a sample Firebird database and compares the record
 * numbers that come back, in order. GoodsListQuery only builds SQL text and bound values; run()
 * executes them on the connection that initTestCase opens and every database test shares. Separate
 * tests read Firebird's query plan, to tell an index walk from a sort, and check the column titles
 * and sortable positions without running a statement. The expected lists depend on the contents of
 * GoodsListSampleRows(), so a changed sample row can alter several tables here.
 */
#include "GoodsListSamples.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsListQuery.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using SerList = QList<int>;

class TestGoodsListQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_goods;

    SerList run(const GoodsListStatement &statement)
    {
        return GoodsListSers(m_goods->connection(), statement);
    }

private slots:
    void initTestCase()
    {
        // Comes before the TestDatabase, so that the Firebird client finds its environment in
        // place at the first connection.
        PrepareEmbeddedFirebirdEnv();
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), GoodsListSampleRows());
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
    }
    // Releases the database when the last test is done instead of leaving it to the test object's
    // destruction.
    void cleanupTestCase() { m_goods.reset(); }

    // Row 4 appears here but in no search result, not even for empty text: it has neither JAN
    // code, goods code nor name, and a search needs one of them to match.
    void allRowsInSerOrder() { QCOMPARE(run(GoodsListQuery::allRows()), (SerList { 1, 2, 3, 4, 5, 6, 7 })); }

    void searchFinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SerList>("sers");
        // By JAN code ascending, which puts a missing code first.
        QTest::newRow("49 in JAN codes and a goods code") << "49" << SerList { 2, 7, 1 };
        // The typed width does not matter for digits: this must give the same three rows as the
        // plain 49 above.
        QTest::newRow("full-width 49: the same rows") << "４９" << SerList { 2, 7, 1 };
        QTest::newRow("full-width goods code") << "Ｘ－１" << SerList { 1 };
        QTest::newRow("apostrophe") << "'" << SerList { 5 };
        QTest::newRow("empty: every row with a JAN code, goods code or name")
            << "" << SerList { 6, 2, 3, 5, 7, 1 };
        QTest::newRow("% stays a wildcard") << "%" << SerList { 6, 2, 3, 5, 7, 1 };
        // The underscore stands for exactly one character, so 4_4 asks for two 4s with one
        // character between them.
        QTest::newRow("_ stays a wildcard") << "4_4" << SerList { 7 };
        QTest::newRow("name") << "お茶" << SerList { 2 };
        QTest::newRow("no row") << "xyz" << SerList {};
        // Run as SQL, the OR would return every row; bound as a value it is just an odd text that
        // no column contains.
        QTest::newRow("pasted statement") << "x') OR 1=1 --" << SerList {};
        QTest::newRow("longer than any column") << QString(3000, QChar(u'ア')) << SerList {};
    }
    void searchFinds()
    {
        QFETCH(QString, text);
        QFETCH(SerList, sers);
        const std::optional<GoodsListStatement> statement = GoodsListQuery::search(text, GoodsListSort(1));
        QVERIFY(statement);
        // The statement keeps the text as typed, so full-width input stays full-width here even
        // though the search also matches the half-width form.
        QCOMPARE(statement->text, text);
        // Values are bound by position, so each question mark needs exactly one value.
        QCOMPARE(statement->sql.count(QLatin1Char('?')), statement->values.size());
        // Every string contains the empty string, so the check would fail for empty text. For "%"
        // it also proves that the wildcards travel in the values and not in the SQL.
        if (!text.isEmpty())
            QVERIFY(!statement->sql.contains(text));
        QCOMPARE(run(*statement), sers);
    }

    void searchOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<SerList>("sers");
        // The empty search text leaves six rows, all but 4. A descending order must be the exact
        // reverse of the ascending one: 6, 2, 3, 5, 7, 1 becomes 1, 7, 5, 3, 2, 6.
        QTest::newRow("JAN code descending") << 1 << true << SerList { 1, 7, 5, 3, 2, 6 };
        QTest::newRow("goods code") << 2 << false << SerList { 5, 2, 6, 7, 1, 3 };
        QTest::newRow("goods code descending") << 2 << true << SerList { 3, 1, 7, 6, 2, 5 };
        QTest::newRow("goods name") << 3 << false << SerList { 6, 5, 2, 3, 7, 1 };
        QTest::newRow("cost price") << 7 << false << SerList { 6, 2, 3, 1, 5, 7 };
        QTest::newRow("selling price") << 8 << false << SerList { 6, 3, 2, 1, 5, 7 };
        QTest::newRow("selling price descending") << 8 << true << SerList { 7, 5, 1, 2, 3, 6 };
    }
    void searchOrder()
    {
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(SerList, sers);
        const std::optional<GoodsListStatement> statement
            = GoodsListQuery::search(QString(), GoodsListSort(index, desc));
        QVERIFY(statement);
        QCOMPARE(run(*statement), sers);
        // Read in one pass and sorted: the same rows in the same order.
        const GoodsListStatement scanned = GoodsListQuery::scanned(*statement);
        // SORT in a Firebird plan means the rows are collected and then sorted. Without this check
        // the comparison below could pass on a statement that still walks the index.
        QVERIFY(SqlPlanOf(m_goods->connection(), scanned.sql).contains(QLatin1String("SORT")));
        QCOMPARE(run(scanned), sers);
    }

    // Each order the titles offer comes from an index: the first rows need no sort of the table.
    void everySortReadsAnIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        // Five columns in two directions give ten data rows, and each is planned with and without
        // a search text.
        for (const int index : { 1, 2, 3, 7, 8 })
            for (const bool desc : { false, true })
                QTest::addRow("%s %s", qPrintable(GoodsListQuery::column(index)), desc ? "DESC" : "ASC")
                    << index << desc;
    }
    void everySortReadsAnIndex()
    {
        QFETCH(int, index);
        QFETCH(bool, desc);
        for (const QString &text : { QString(), QStringLiteral("ミツマタ") }) {
            // The plan depends on the SQL alone, so no values are passed and the text need not
            // match a row. The optional is read unchecked, which holds only while the data
            // function lists sortable positions.
            const QString plan = SqlPlanOf(
                m_goods->connection(), GoodsListQuery::search(text, GoodsListSort(index, desc))->sql);
            // ORDER followed by an index name means the rows are read in index order. A plan can
            // hold both words, so the absence of SORT is checked as well.
            QVERIFY2(plan.contains(QLatin1String(" ORDER GOODS_")) && !plan.contains(QLatin1String("SORT")),
                qPrintable(plan));
        }
    }

    void titles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("titles"); // of positions 1, 2, 3, 7 and 8
        QTest::newRow("JAN ascending")
            << 1 << false << QStringList { "JANコード▽", "品番", "品名", "原価", "売価" };
        QTest::newRow("JAN descending")
            << 1 << true << QStringList { "JANコード△", "品番", "品名", "原価", "売価" };
        QTest::newRow("goods code") << 2 << false
                                    << QStringList { "JANコード", "品番▽", "品名", "原価", "売価" };
        QTest::newRow("selling price descending")
            << 8 << true << QStringList { "JANコード", "品番", "品名", "原価", "売価△" };
        // Position 4 cannot be sorted by, yet searchTitles must still accept it and return the
        // plain titles.
        QTest::newRow("maker name: no mark")
            << 4 << false << QStringList { "JANコード", "品番", "品名", "原価", "売価" };
    }
    void titles()
    {
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(QStringList, titles);
        const QStringList all = GoodsListQuery::searchTitles(GoodsListSort(index, desc));
        // Comes first because a failed comparison leaves the test, so the fixed positions up to 18
        // are not read from a list of the wrong length.
        QCOMPARE(all.size(), GoodsListQuery::kColumnCount);
        QCOMPARE((QStringList { all[1], all[2], all[3], all[7], all[8] }), titles);
        // The other titles stay those the list opens with.
        QCOMPARE(all[4], GoodsListQuery::openingTitles()[4]);
        QCOMPARE(all[18], QStringLiteral("更新日"));
    }

    void onlyTheFiveColumnsSort_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("sortable");
        // Runs from one before the first position to one past the last, so both out-of-range ends
        // must be refused too.
        for (int index = -1; index <= GoodsListQuery::kColumnCount; ++index)
            QTest::addRow("position %d", index)
                << index << (index == 1 || index == 2 || index == 3 || index == 7 || index == 8);
    }
    void onlyTheFiveColumnsSort()
    {
        QFETCH(int, index);
        QFETCH(bool, sortable);
        QCOMPARE(GoodsListQuery::isSortable(index), sortable);
        // An unsortable position gives no statement at all, not one in some default order.
        QCOMPARE(GoodsListQuery::search(QStringLiteral("49"), GoodsListSort(index)).has_value(), sortable);
    }
};

KESTREL_TEST(TestGoodsListQuery)
#include "TestGoodsListQuery.moc"
