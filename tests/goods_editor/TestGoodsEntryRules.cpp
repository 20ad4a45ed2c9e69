/*
 * Runs GoodsEntryRules against two test databases: one with goods, categories, colours and
 * suppliers, and a local one with liquor codes and tax bands. initTestCase has to build both
 * before the other slots run, because rules() reaches them by connection name. The check digit and
 * liquor price calculations are static and need no database. The slots share one GOODS_TABLE, so
 * those that count its rows or expect it empty delete its rows first.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsEntryRules.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Supplier 77777 really is stored, so the empty name that the lookup test expects for it comes
// from SuppNameLookup and not from a missing row. Category 99 must stay out of these rows, because
// sample() relies on it being unknown.
const QString kGoodsRows = QStringLiteral("INSERT INTO SEC_CAT_TABLE VALUES ('01', '衣料', 0, 0);"
                                          "INSERT INTO SEC_CAT_TABLE VALUES ('12', '食品', 1, 1);"
                                          "INSERT INTO SEC_COLOR_TABLE VALUES ('05', '赤');"
                                          "INSERT INTO SUPP_TABLE VALUES ('00001', '問屋', 'トンヤ');"
                                          "INSERT INTO SUPP_TABLE VALUES ('77777', '諸口', 'ショクチ');");

// Bands: flat 001 from 1 to 22 degrees; 031 progressive above 11; 041 with its threshold above min.
const QString kRateRows
    = QStringLiteral("INSERT INTO LQRATE_TABLE VALUES (1, '001', 100000, 0, 0, 1, 22, '2023-10-01');"
                     "INSERT INTO LQRATE_TABLE VALUES (2, '031', 100000, 10000, 11, 11, 37, '2023-10-01');"
                     "INSERT INTO LQRATE_TABLE VALUES (3, '041', 200000, 0, 9, 1, 11, '2023-10-01');");

// Builds a record that registerGoods accepts and callUp can read back. Only the JAN code varies,
// so two calls with the same code are enough to provoke the duplicate error.
GoodsRecord sample(const QString &jan)
{
    GoodsRecord g;
    g.janCode = jan;
    g.goodsName = QStringLiteral("品");
    g.price1 = 100;
    g.price2 = 200;
    g.tax1 = QStringLiteral("1");
    g.taxfreeGoodsType = QStringLiteral("1");
    g.taxfreeLqIndividual = QStringLiteral("0");
    g.secCatCode = QStringLiteral("99"); // no such category
    return g;
}

} // namespace

class TestGoodsEntryRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_goods;
    // Held by pointer because both databases are built in initTestCase, after the Firebird
    // environment is prepared, and not together with the test object.
    std::unique_ptr<TestDatabase> m_local;

    // Rows passed in are appended to the fixed ones and so run after them. The local database goes
    // through Options because its creation script is chosen here.
    void makeDatabases(const QString &goodsRows = {})
    {
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), kGoodsRows + goodsRows);
        TestDatabase::Options local;
        local.script = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
        // Code 001 gets a name as well as a band, so it serves both the name lookup and the rate
        // test. Codes 031 and 041 have bands only.
        local.rows = WithoutSeededCodes(
            QStringLiteral("INSERT INTO LQCODE_TABLE VALUES ('001', '清酒');") + kRateRows);
        m_local = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), local);
    }
    // Makes a new rules object on each call. The goods connection comes first and the local one
    // second; swapped, the liquor queries would go to the database that holds the goods.
    GoodsEntryRules rules()
    {
        return GoodsEntryRules(
            m_goods->connection().connectionName(), m_local->connection().connectionName());
    }

private slots:
    void initTestCase()
    {
        // The environment has to be ready before the first connection is opened. If the check
        // below fails, Qt Test skips the remaining slots, which would have no database to work on.
        PrepareEmbeddedFirebirdEnv();
        makeDatabases();
        QVERIFY2(m_goods->isValid() && m_local->isValid(), qPrintable(m_goods->error() + m_local->error()));
    }

    // The check digit weights the digits 1 and 3 in turn. For 490123456789 the sums are 24 + 3 *
    // 34 = 126, so 4 completes it to 130. In the 8-digit form the weight 3 falls on the first
    // digit: 3 * 13 + 4 = 43, which gives 7.
    void janCodeCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("13 digits") << QStringLiteral("4901234567894") << true
                                   << QStringLiteral("4901234567894");
        QTest::newRow("13, wrong digit")
            << QStringLiteral("4901234567890") << false << QStringLiteral("4901234567894");
        QTest::newRow("8 digits") << QStringLiteral("49012347") << true << QStringLiteral("49012347");
        QTest::newRow("8, wrong digit") << QStringLiteral("49012340") << false << QStringLiteral("49012347");
        QTest::newRow("12 digits") << QStringLiteral("490123456789") << false << QStringLiteral("untouched");
        QTest::newRow("empty") << QString() << false << QStringLiteral("untouched");
        QTest::newRow("letters") << QStringLiteral("49012345678A") << false << QStringLiteral("untouched");
    }
    void janCodeCheck()
    {
        QFETCH(QString, code);
        QFETCH(bool, passes);
        QFETCH(QString, corrected);
        // The marker shows whether the output was written. A code of 8 or 13 digits gets the
        // corrected code even when the check fails, while an input of another length leaves the
        // output alone.
        QString out = QStringLiteral("untouched");
        QCOMPARE(GoodsEntryRules::JanCodeCheck(code, out), passes);
        QCOMPARE(out, corrected);
    }

    // In-store codes start with 29, followed by a running number and a check digit. Number 1 gives
    // 2 + 3 * (9 + 1) = 32 and therefore the digit 8. With number 1 stored, the third code is
    // number 4, 2900000000049, so the count runs on from the highest stored number.
    void inStoreCode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("code");
        const QString first = QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('2900000000018');");
        QTest::newRow("none stored") << QString() << 1 << QStringLiteral("2900000000018");
        QTest::newRow("none stored, third") << QString() << 3 << QStringLiteral("2900000000032");
        QTest::newRow("first stored") << first << 1 << QStringLiteral("2900000000025");
        QTest::newRow("first stored, third") << first << 3 << QStringLiteral("2900000000049");
    }
    void inStoreCode()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        QFETCH(QString, code);
        QSqlQuery clear(m_goods->connection());
        // The data rows share one database, so a code stored for an earlier row would move the
        // start of the numbering.
        QVERIFY(clear.exec(QStringLiteral("DELETE FROM GOODS_TABLE")));
        if (!stored.isEmpty())
            QVERIFY(m_goods->exec(stored));
        QCOMPARE(rules().GetInStoreCode(count), code);
    }

    // Covers the edges of a band. The lower degree belongs to it and the upper one does not, and a
    // band also gives no rate below its threshold, even when the degree lies above its minimum.
    void lqTaxRate_data()
    {
        QTest::addColumn<QString>("lqCode");
        QTest::addColumn<double>("alcohol");
        QTest::addColumn<qint64>("rate"); // -2: none
        QTest::newRow("flat band") << QStringLiteral("001") << 15.5 << qint64(100000);
        QTest::newRow("lower edge included") << QStringLiteral("031") << 11.0 << qint64(100000);
        // Only whole degrees above the threshold count: 15.9 becomes 15, and 15 - 11 = 4 steps of
        // 10,000 on top of 100,000 make 140,000.
        QTest::newRow("progressive, whole degrees") << QStringLiteral("031") << 15.9 << qint64(140000);
        // 36.9 is cut to 36, which is 25 steps and 350,000. Rounding it up would give 26 steps and
        // 360,000.
        QTest::newRow("just below the upper edge") << QStringLiteral("031") << 36.9 << qint64(350000);
        QTest::newRow("upper edge excluded") << QStringLiteral("031") << 37.0 << qint64(-2);
        // The band of 041 runs from 1 to 11 with its threshold at 9, so 8.5 is inside the band and
        // still gets no rate.
        QTest::newRow("below the threshold") << QStringLiteral("041") << 8.5 << qint64(-2);
        QTest::newRow("at the threshold") << QStringLiteral("041") << 9.9 << qint64(200000);
        QTest::newRow("unknown code") << QStringLiteral("999") << 10.0 << qint64(-2);
    }
    void lqTaxRate()
    {
        QFETCH(QString, lqCode);
        QFETCH(double, alcohol);
        QFETCH(qint64, rate);
        GoodsEntryRules r = rules();
        const std::optional<qint64> computed = r.lqTaxRate(lqCode, alcohol);
        QCOMPARE(computed.value_or(-2), rate);
        // The two methods report a missing band differently: lqTaxRate returns an empty optional
        // and GetlqTaxRate returns 0. A caller of the second cannot tell a missing band from a
        // rate of 0.
        QCOMPARE(r.GetlqTaxRate(lqCode, alcohol), rate == -2 ? 0 : rate);
    }

    // The tax is rate * capacity / 1,000,000, because the rate is per kilolitre and the capacity
    // in millilitres: 100,000 * 720 / 1,000,000 = 72, and 1,500 - 72 = 1,428. A rate of -1 leaves
    // the price as it is.
    void lqPrice_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<qint64>("result");
        QTest::newRow("1,500 at 100,000 yen/kl, 720 ml")
            << qint64(1500) << qint64(100000) << qint64(720) << qint64(1428);
        QTest::newRow("rate -1") << qint64(1500) << qint64(-1) << qint64(720) << qint64(1500);
        QTest::newRow("capacity 0") << qint64(1500) << qint64(100000) << qint64(0) << qint64(1500);
        // The product 99,999,980,000,001 needs 64 bits. Divided by 1,000,000 it is 99,999,980, and
        // 9,999,999 less that is -89,999,981, so a negative result is passed on and not cut to 0.
        QTest::newRow("large, no wrap")
            << qint64(9999999) << qint64(9999999) << qint64(9999999) << qint64(-89999981);
    }
    void lqPrice()
    {
        QFETCH(qint64, price);
        QFETCH(qint64, rate);
        QFETCH(qint64, capacity);
        QFETCH(qint64, result);
        QCOMPARE(GoodsEntryRules::GetlqPrice(price, rate, capacity), result);
    }

    // Codes have to match in full: neither 1 for 01 nor the prefix 0000 for 00001 finds a name. A
    // code without a match gives an empty name and no exception.
    void nameLookups_data()
    {
        QTest::addColumn<int>("table"); // 0 category, 1 colour, 2 supplier, 3 liquor
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("category 01") << 0 << QStringLiteral("01") << QStringLiteral("衣料");
        QTest::newRow("category 1 is not 01") << 0 << QStringLiteral("1") << QString();
        QTest::newRow("colour") << 1 << QStringLiteral("05") << QStringLiteral("赤");
        QTest::newRow("supplier") << 2 << QStringLiteral("00001") << QStringLiteral("問屋");
        QTest::newRow("supplier 77777 never") << 2 << QStringLiteral("77777") << QString();
        QTest::newRow("supplier prefix only") << 2 << QStringLiteral("0000") << QString();
        QTest::newRow("liquor") << 3 << QStringLiteral("001") << QStringLiteral("清酒");
        QTest::newRow("liquor empty") << 3 << QString() << QString();
    }
    void nameLookups()
    {
        QFETCH(int, table);
        QFETCH(QString, code);
        QFETCH(QString, name);
        GoodsEntryRules r = rules();
        // The first three tables are in the goods database and the liquor codes in the local one,
        // so this slot needs both connections.
        const QString found = table == 0 ? r.CatNameLookup(code)
            : table == 1                 ? r.ColorNameLookup(code)
            : table == 2                 ? r.SuppNameLookup(code)
                                         : r.lqCodeNameLookup(code);
        QCOMPARE(found, name);
    }

    // Follows one article through its life: checked, stored, refused as a duplicate, called up,
    // changed, deleted, and then changed once more although it is gone. The steps build on each
    // other through ser and cannot be reordered.
    void registerUpdateDeleteAndDuplicate()
    {
        QSqlQuery clear(m_goods->connection());
        QVERIFY(clear.exec(QStringLiteral("DELETE FROM GOODS_TABLE")));
        GoodsEntryRules r = rules();
        QCOMPARE(r.duplicateCheck(QStringLiteral("4901234567894")), GoodsEntryRules::JanState::Ok);
        QCOMPARE(r.duplicateCheck(QStringLiteral("4901234567890")), GoodsEntryRules::JanState::Error);
        // Without a SER registerGoods inserts and returns the new number; with one it updates that
        // row.
        const int ser = r.registerGoods(std::nullopt, sample(QStringLiteral("4901234567894")));
        QCOMPARE(r.duplicateCheck(QStringLiteral("4901234567894")), GoodsEntryRules::JanState::Duplicate);
        try {
            r.registerGoods(std::nullopt, sample(QStringLiteral("4901234567894")));
            QFAIL("a duplicate was stored");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("4901234567894のJANコードが重複しています"));
        }

        // Category 99 does not exist, yet callUp succeeds, keeps the code and leaves the name
        // empty. The positions need not equal the stored texts: tax 1 comes back as position 1,
        // but goods type 1 as position 0.
        CalledUpGoods called = r.callUp(ser);
        QCOMPARE(called.goods.secCatCode, QStringLiteral("99"));
        QCOMPARE(called.secCatName, QString());
        QCOMPARE(called.taxPosition, 1);
        QCOMPARE(called.goodsTypePosition, 0);
        GoodsRecord changed = called.goods;
        changed.goodsName = QStringLiteral("改");
        // The record keeps its own JAN code here, so the duplicate check of an update must not
        // count the row being updated.
        QCOMPARE(r.registerGoods(ser, changed), ser);
        QCOMPARE(r.callUp(ser).goods.goodsName, QStringLiteral("改"));
        QCOMPARE(m_goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt(), 1);

        r.deleteGoods(ser);
        QCOMPARE(m_goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt(), 0);
        // Another PC deleted it: the update saves nothing and says so.
        try {
            r.registerGoods(ser, changed);
            QFAIL("an update of a missing row passed");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("商品データが見つかりません。"));
        }
        // Still 0: the failed update must not fall back to an insert and bring the deleted article
        // back.
        QCOMPARE(m_goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt(), 0);
    }

    // A NULL in a column that has to hold a number makes callUp fail with the column's name in the
    // message, not read it as 0. The row gets its own SER of 900, so it can be called up whatever
    // the slots before it left behind.
    void callUpRefusesAValueThatIsNoNumber()
    {
        QVERIFY(
            m_goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (SER, JAN_CODE, TAX_1, TAXFREE_GOODS_TYPE) "
                                         "VALUES (900, '4909999999996', NULL, '1')")));
        GoodsEntryRules r = rules();
        try {
            r.callUp(900);
            QFAIL("called up");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(QLatin1String("TAX_1")), qPrintable(error.message()));
        }
        // A SER without a row raises the same exception type and does not return an empty record.
        QVERIFY_THROWS_EXCEPTION(AppError, r.callUp(12345));
    }

    // The connection name was never added. lqTaxRate has to raise here, because an empty optional
    // would look like a degree outside the bands.
    void stoppedLocalDatabaseRaises()
    {
        GoodsEntryRules r(m_goods->connection().connectionName(), QStringLiteral("no-such-connection"));
        QVERIFY_THROWS_EXCEPTION(AppError, r.lqTaxRate(QStringLiteral("001"), 15));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// in the same file.
KESTREL_TEST(TestGoodsEntryRules)
#include "TestGoodsEntryRules.moc"
