/*
 * Checks what LocalCodeTables reads from kstl.gdb: the goods types, the liquor codes, the tax
 * bands of one item code and the first tax date. A test builds a database, hands the reader just
 * the name of its connection and compares the answers, so the database is declared first and
 * outlives the reader. The contents come either from the creation script or from rows the test
 * inserts. The last case closes the connection beforehand.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/LocalCodeTables.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QTest>

class TestLocalCodeTables : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void seededListsRunFromTheirFirstCode()
    {
        // The editor stores positions in these lists as codes, so they must start at 1 and 0.
        TestDatabase local(QStringLiteral("kstl.gdb"),
            TestDatabase::Options { {}, {}, DatabaseCreationScript(QStringLiteral("kstl.gdb")), nullptr });
        QVERIFY2(local.isValid(), qPrintable(local.error()));
        LocalCodeTables tables(local.connection().connectionName());
        QVERIFY(tables.answersProbe());
        const QList<CodeAndName> types = tables.goodsTypes();
        QCOMPARE(types.size(), 2);
        QCOMPARE(types.at(0).code, QStringLiteral("1"));
        QCOMPARE(types.at(0).name, QStringLiteral("一般物品"));
        QCOMPARE(types.at(1).code, QStringLiteral("2"));
        const QList<CodeAndName> individual = tables.lqIndividuals();
        QCOMPARE(individual.size(), 2);
        QCOMPARE(individual.at(0).code, QStringLiteral("0"));
        QCOMPARE(individual.at(1).code, QStringLiteral("1"));
        // A new file carries the liquor-tax rates in force, dated from when they apply.
        QCOMPARE(tables.firstLqTaxDataDate().value_or(QDate()), QDate(2026, 10, 1));
    }

    // Rows 1 and 3 belong to code '13' and row 2 to '21', so two bands must come back, the lower
    // alcohol range first: 1 to 22, then 22 to 100.
    void ratesOfOneItemCode()
    {
        TestDatabase local(QStringLiteral("kstl.gdb"),
            WithoutSeededCodes(QStringLiteral(
                "INSERT INTO LQCODE_TABLE VALUES ('13', '清酒');"
                "INSERT INTO LQRATE_TABLE VALUES (1, '13', 100000, 0, 0, 1, 22, '2023-10-01');"
                "INSERT INTO LQRATE_TABLE VALUES (2, '21', 200000, 10000, 21, 21, 37, '2023-10-01');"
                "INSERT INTO LQRATE_TABLE VALUES (3, '13', 120000, 10000, 22, 22, 100, '2023-10-01');")));
        QVERIFY2(local.isValid(), qPrintable(local.error()));
        LocalCodeTables tables(local.connection().connectionName());
        const QList<LiquorTaxBand> bands = tables.lqTaxBands(QStringLiteral("13"));
        QCOMPARE(bands.size(), 2);
        QCOMPARE(bands.at(0).baseRate, 100000);
        QCOMPARE(bands.at(1).alcoholMin, 22);
        QCOMPARE(bands.at(1).threshold, 22);
        QCOMPARE(bands.at(1).progressiveRate, 10000);
        // The three rows share one date, so this result does not depend on which of them is taken.
        QCOMPARE(tables.firstLqTaxDataDate(), std::optional<QDate>(QDate(2023, 10, 1)));
        QCOMPARE(tables.lqCodes().at(0).name, QStringLiteral("清酒"));
    }

    void closedConnectionIsNotReopened()
    {
        TestDatabase local(QStringLiteral("kstl.gdb"));
        QSqlDatabase db = local.connection();
        // The handle shares its connection with every lookup by the same name, so this closes it
        // for the reader too. QSqlDatabase::database() opens a closed connection unless told not
        // to, which is why isOpen() is checked again after the probe.
        db.close();
        LocalCodeTables tables(db.connectionName());
        QVERIFY(!tables.answersProbe());
        QVERIFY(!db.isOpen());
    }
};

KESTREL_TEST(TestLocalCodeTables)
#include "TestLocalCodeTables.moc"
