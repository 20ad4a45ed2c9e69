/*
 * Checks GoodsDatabase against real Firebird files: the numbering of in-store codes, storing and
 * finding goods by JAN code, import and replacement of the table, upgrades of older schemas and
 * the order of the reference tables. Each test but one takes a fresh database from makeGoods(),
 * filled with SQL rows or made from a cut-down script, and opens a GoodsDatabase on its connection
 * name. Some also look at the tables with direct SQL, so that a wrong write cannot hide behind a
 * matching wrong read. The remaining test points a connection at a path that does not exist.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsDatabase.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// The closing semicolon lets several of these be joined into one rows script. The code is pasted
// into the SQL literal as it is, so it must not contain an apostrophe.
QString insertJan(const QString &jan)
{
    return QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES ('%1', 'x');").arg(jan);
}

// A record with its fields filled in, differing between calls only by JAN code, since that is what
// the table keeps unique. Tests change single fields of it to show what an update or import does.
GoodsRecord sampleGoods(const QString &jan)
{
    GoodsRecord goods;
    goods.janCode = jan;
    goods.goodsCode = QStringLiteral("A-1");
    goods.goodsName = QStringLiteral("日本酒 純米");
    goods.makerName = QStringLiteral("蔵元");
    goods.secCatCode = QStringLiteral("01");
    goods.secColorCode = QStringLiteral("02");
    goods.price1 = 800;
    goods.price2 = 1500;
    goods.suppCode = QStringLiteral("00001");
    goods.suppName = QStringLiteral("問屋");
    // With this tax class reducedRate() is expected to be true.
    goods.tax1 = QStringLiteral("1");
    goods.goodsUnitName = QStringLiteral("本");
    goods.taxfreeGoodsType = QStringLiteral("2");
    // This value is what makes carriesLiquorTax() true for the sample.
    goods.taxfreeLqIndividual = QStringLiteral("1");
    goods.taxfreeLqCode = QStringLiteral("13");
    goods.taxfreeLqAlcohol = 15.5;
    // A rate of -1 means "to be computed", as does the price of -1 below; lqTaxRateToCompute() and
    // lqPriceToCompute() are checked against them.
    goods.taxfreeLqTaxRate = -1;
    goods.taxfreeLqCapacity = 720;
    goods.taxfreeLqPrice = -1;
    return goods;
}

// The goods table as an older database had it: no unit column.
QString scriptWithoutUnitColumn()
{
    QString script = TestDatabase::scriptText(QStringLiteral("qn_goods.sql"));
    // The match takes the line break before the column and the rest of its line, so the
    // neighbouring column lines stay intact. It relies on the column definition standing on a line
    // of its own.
    script.remove(QRegularExpression(QStringLiteral("\\n\\s*GOODS_UNIT_NAME[^\\n]*")));
    return script;
}

// The goods database as it was made before the goods list's sort indexes.
QString scriptWithoutSortIndexes()
{
    QString script = TestDatabase::scriptText(QStringLiteral("qn_goods.sql"));
    // Matches plain and DESCENDING indexes but not CREATE UNIQUE INDEX, so the unique index on the
    // JAN code survives. The index test counts on exactly that one being left.
    script.remove(
        QRegularExpression(QStringLiteral("\\nCREATE (DESCENDING )?INDEX GOODS_\\w+ ON GOODS_TABLE[^\\n]*")));
    return script;
}

} // namespace

class TestGoodsDatabase : public QObject {
    Q_OBJECT

private:
    // The caller must hold the result for as long as it uses a GoodsDatabase on it, because that
    // object is given only the connection's name. Failure is not reported here but through
    // isValid() and error() of the result.
    std::unique_ptr<TestDatabase> makeGoods(const QString &rows = {}, const QString &script = {})
    {
        TestDatabase::Options options;
        options.rows = rows;
        options.script = script;
        return std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), options);
    }

private slots:
    // Runs once before the first test, so the environment is in place before a connection is
    // opened.
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    // An in-store code is 13 digits beginning with 29, the last being the EAN check digit. For the
    // first one, 290000000001 gives 2 + 9*3 + 1*3 = 32, so the check digit is 8. The count says
    // which free code after the highest stored one is wanted: 1 is the next, 2 the one after it.
    void inStoreCodeSequence_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("code");
        QTest::newRow("none stored") << QString() << 1 << QStringLiteral("2900000000018");
        QTest::newRow("none stored, second") << QString() << 2 << QStringLiteral("2900000000025");
        QTest::newRow("none stored, third") << QString() << 3 << QStringLiteral("2900000000032");
        QTest::newRow("after the first")
            << insertJan(QStringLiteral("2900000000018")) << 1 << QStringLiteral("2900000000025");
        // As text 29999999 sorts above 2900000000094, but it is only an eight-digit number and
        // must not count. The highest code is then number 9, and number 10 has the sum 2 + 27 + 1
        // = 30 and check digit 0.
        QTest::newRow("highest by number, not by text") << insertJan(QStringLiteral("29999999"))
                + insertJan(QStringLiteral("2900000000094")) + insertJan(QStringLiteral("2900000000018"))
                                                        << 1 << QStringLiteral("2900000000100");
        // One code from another range, one just above the in-store range and one just below it:
        // the numbering still starts at the first code.
        QTest::newRow("codes outside the range ignored") << insertJan(QStringLiteral("4901234567894"))
                + insertJan(QStringLiteral("3000000000000")) + insertJan(QStringLiteral("2899999999999"))
                                                         << 1 << QStringLiteral("2900000000018");
        // This code lies between the range's ends when compared as text, yet it is not a number.
        // Were it counted, the answer would be based on 9 instead of 1.
        QTest::newRow("non-digit code in the text range ignored")
            << insertJan(QStringLiteral("290000000009A")) + insertJan(QStringLiteral("2900000000018")) << 1
            << QStringLiteral("2900000000025");
        // The stored code should end in 8, not 9. Only its first twelve digits matter for the next
        // code, so the answer is still number 2 with its own correct check digit.
        QTest::newRow("wrong check digit stored")
            << insertJan(QStringLiteral("2900000000019")) << 1 << QStringLiteral("2900000000025");
        // The twelve digits 299999999998 are followed by 299999999999, the last that still begins
        // with 29. Its sum is 2 + 6*27 + 5*9 = 209, hence the check digit 1.
        QTest::newRow("last code of the range")
            << insertJan(QStringLiteral("2999999999987")) << 1 << QStringLiteral("2999999999991");
        // The next number would be 300000000000, outside the range, so the result is an empty
        // string and not an error.
        QTest::newRow("range used up") << insertJan(QStringLiteral("2999999999994")) << 1 << QString();
        QTest::newRow("no count") << QString() << 0 << QString();
    }
    // Each row gets its own database, so codes stored for one case never shift the numbering of
    // another.
    void inStoreCodeSequence()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        QFETCH(QString, code);
        auto db = makeGoods(stored);
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        GoodsDatabase goods(db->connection().connectionName());
        QCOMPARE(goods.inStoreCode(count), code);
    }

    // The column pads the eight-digit code with blanks to 13 characters. Searching must ignore
    // blanks around the code, and reading must give the code back without them.
    void janCodeIsUniqueAndFoundWithoutPadding()
    {
        auto db = makeGoods();
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        GoodsDatabase goods(db->connection().connectionName());
        const int ser = goods.insertGoods(sampleGoods(QStringLiteral("49012345")));
        QVERIFY(ser > 0);
        const auto found = goods.findByJan(QStringLiteral(" 49012345 "));
        QVERIFY(found.has_value());
        QCOMPARE(found->ser, ser);
        QCOMPARE(found->janCode, QStringLiteral("49012345"));
        QCOMPARE(db->value(QStringLiteral("SELECT CHAR_LENGTH(JAN_CODE) FROM GOODS_TABLE")).toInt(), 13);
        try {
            // A second insert is refused with a message naming the code, which the user can read,
            // rather than with the database's own error text.
            goods.insertGoods(sampleGoods(QStringLiteral("49012345")));
            QFAIL("duplicate stored");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("49012345のJANコードが重複しています"));
        }
        // The index refuses a duplicate that skips the check, too.
        QVERIFY(!db->exec(insertJan(QStringLiteral("49012345"))));
        // Neither refused insert left a row behind.
        QCOMPARE(db->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt(), 1);
    }

    // Follows one row through insert, update and delete, reading it back by JAN code after each
    // step.
    void rowsAreWrittenAndReadBack()
    {
        auto db = makeGoods();
        GoodsDatabase goods(db->connection().connectionName());
        const QDateTime saved(QDate(2025, 6, 7), QTime(8, 9, 10));
        // A fixed clock makes the stored update time predictable; with the real time the
        // comparison below could not be exact.
        goods.setClock([saved] { return saved; });
        const int ser = goods.insertGoods(sampleGoods(QStringLiteral("4901234567894")));
        auto read = goods.findByJan(QStringLiteral("4901234567894"));
        QVERIFY(read.has_value());
        QCOMPARE(read->goodsName, QStringLiteral("日本酒 純米"));
        QCOMPARE(read->goodsUnitName, QStringLiteral("本"));
        QCOMPARE(read->price2, 1500);
        QVERIFY(read->reducedRate());
        QVERIFY(read->carriesLiquorTax());
        QVERIFY(read->lqTaxRateToCompute());
        QVERIFY(read->lqPriceToCompute());
        QCOMPARE(read->taxfreeLqAlcohol, 15.5);
        QCOMPARE(read->updateTime, saved);

        GoodsRecord changed = sampleGoods(QStringLiteral("4901234567894"));
        changed.goodsName = QStringLiteral("焼酎");
        // An unset price has to overwrite the stored 800 with NULL; it does not mean "leave as it
        // was".
        changed.price1.reset();
        goods.updateGoods(ser, changed);
        read = goods.findByJan(QStringLiteral("4901234567894"));
        QCOMPARE(read->goodsName, QStringLiteral("焼酎"));
        QVERIFY(!read->price1.has_value());

        goods.deleteGoods(ser);
        QVERIFY(!goods.findByJan(QStringLiteral("4901234567894")).has_value());
    }

    // Three ways in which a row can lack a unit: NULL, an empty string and blanks only. All three
    // must read as "個".
    void unitReadsAsPiecesWhenEmpty_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("null") << QStringLiteral("NULL");
        QTest::newRow("empty") << QStringLiteral("''");
        QTest::newRow("blanks") << QStringLiteral("'   '");
    }
    void unitReadsAsPiecesWhenEmpty()
    {
        QFETCH(QString, unit);
        auto db = makeGoods(QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_UNIT_NAME) VALUES ('4901234567894', %1);")
                                .arg(unit));
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        GoodsDatabase goods(db->connection().connectionName());
        QCOMPARE(goods.findByJan(QStringLiteral("4901234567894"))->goodsUnitName, QStringLiteral("個"));
    }

    // The first record's JAN code is already stored, so its row is updated; the second's is not,
    // so a row is added. Two rows at the end, not three, show that the update made no duplicate.
    void importUpdatesOrInsertsByJan()
    {
        auto db = makeGoods();
        GoodsDatabase goods(db->connection().connectionName());
        goods.insertGoods(sampleGoods(QStringLiteral("4901234567894")));
        GoodsRecord again = sampleGoods(QStringLiteral("4901234567894"));
        again.goodsName = QStringLiteral("更新");
        again.price1.reset(); // an empty cell of the file
        GoodsRecord fresh = sampleGoods(QStringLiteral("2900000000018"));
        goods.updateOrInsertByJan({ again, fresh });
        const QList<GoodsRecord> rows = goods.goodsList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).goodsName, QStringLiteral("更新"));
        // The empty cell clears the price stored before; import does not keep old values for it.
        QVERIFY(!rows.at(0).price1.has_value());
        QCOMPARE(rows.at(1).janCode, QStringLiteral("2900000000018"));
    }

    // Replacing all goods is all or nothing, and on success the serial numbers start again at 1.
    void replacementRenumbersOrLeavesAllAsItWas()
    {
        auto db = makeGoods();
        GoodsDatabase goods(db->connection().connectionName());
        for (const char *jan : { "4901234567894", "4901234567900", "4901234567917" })
            goods.insertGoods(sampleGoods(QString::fromLatin1(jan)));

        // A failing replacement (the same JAN code twice) keeps the old rows and the generator.
        const GoodsRecord twice = sampleGoods(QStringLiteral("2900000000018"));
        // The first of the two rows can be stored and the second breaks the unique JAN code, so
        // the failure comes when the old rows have to be brought back.
        QVERIFY_THROWS_EXCEPTION(AppError, goods.replaceAllGoods({ twice, twice }));
        QCOMPARE(goods.goodsList().size(), 3);
        // Firebird generators are not undone by a rollback. The three goods have the numbers 1 to
        // 3, so getting 4 shows that the failed replacement did not leave the generator reset or
        // moved on.
        const int ser = goods.insertGoods(sampleGoods(QStringLiteral("2900000000025")));
        QCOMPARE(ser, 4);

        goods.replaceAllGoods(
            { sampleGoods(QStringLiteral("2900000000032")), sampleGoods(QStringLiteral("2900000000049")) });
        const QList<GoodsRecord> rows = goods.goodsList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).ser, 1);
        QCOMPARE(rows.at(1).ser, 2);
        // The generator was restarted as well: after the rows 1 and 2 the next insert gets 3, not
        // 5 or more.
        QCOMPARE(goods.insertGoods(sampleGoods(QStringLiteral("2900000000056"))), 3);
    }

    // Upgrades a table that lacks the unit column and already holds a row, then checks the
    // column's place, its default and that a second upgrade does nothing.
    void unitColumnAddedOnce()
    {
        auto db = makeGoods(insertJan(QStringLiteral("4901234567894")), scriptWithoutUnitColumn());
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        GoodsDatabase goods(db->connection().connectionName());
        // Before the update both programs read the missing column as "個".
        QCOMPARE(goods.findByJan(QStringLiteral("4901234567894"))->goodsUnitName, QStringLiteral("個"));
        QString error;
        QCOMPARE(goods.updateDbUnit(&error), GoodsDatabase::SchemaUpdate::Added);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // ALTER TABLE adds a column at the end, so its position has to be set as well. Code
        // reading the table by column order would otherwise find the wrong fields.
        QCOMPARE(
            db->value(QStringLiteral(
                          "SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                          "WHERE RDB$RELATION_NAME = 'GOODS_TABLE' AND RDB$FIELD_NAME = 'GOODS_UNIT_NAME'"))
                .toInt(),
            17); // the 18th column, counted from 0
        QCOMPARE(
            db->value(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                     "WHERE RDB$RELATION_NAME = 'GOODS_TABLE' AND RDB$FIELD_POSITION = 18"))
                .toString()
                .trimmed(),
            QStringLiteral("TAXFREE_GOODS_TYPE"));
        // The row stored before reads as "個"; a new row gets the default.
        QCOMPARE(goods.findByJan(QStringLiteral("4901234567894"))->goodsUnitName, QStringLiteral("個"));
        QVERIFY(db->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4901234567900')")));
        QCOMPARE(db->value(QStringLiteral(
                               "SELECT GOODS_UNIT_NAME FROM GOODS_TABLE WHERE JAN_CODE = '4901234567900'"))
                     .toString()
                     .trimmed(),
            QStringLiteral("個"));
        // Now that the column exists, a repeated call changes nothing and says so.
        QCOMPARE(goods.updateDbUnit(), GoodsDatabase::SchemaUpdate::Current);
    }

    // Creates the missing sort indexes while another connection is reading the table, and checks
    // that only missing or inactive ones are touched.
    void sortIndexesAddedOnceWhileTheListReads()
    {
        auto db = makeGoods(insertJan(QStringLiteral("4901234567894")), scriptWithoutSortIndexes());
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        // Counts active indexes only. RDB$INDEX_INACTIVE may be NULL for an active index, and IS
        // DISTINCT FROM 1 counts that too, where a plain <> 1 would drop it.
        const QString countIndexes = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'GOODS_TABLE' AND RDB$INDEX_INACTIVE "
            "IS DISTINCT FROM 1 AND RDB$INDEX_NAME STARTING WITH 'GOODS_'");
        QCOMPARE(db->value(countIndexes).toInt(), 1); // the JAN code's unique index
        const QList<std::pair<QString, QString>> wanted = GoodsDatabase::scriptIndexes();
        // Ten indexes are wanted and one is present, so the update below has to make nine.
        QCOMPARE(wanted.size(), 10);

        // Another program reads the table meanwhile, its transaction open.
        const QString reader = QStringLiteral("index-reader");
        {
            // The reader needs a connection of its own; on the shared one its transaction would be
            // that of the index update. The enclosing block ends the life of the handle and its
            // query before removeDatabase(), which expects the connection to be out of use.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(db->connection(), reader);
            QVERIFY(other.open());
            QVERIFY(other.transaction());
            QSqlQuery read(other);
            QVERIFY(read.exec(QStringLiteral("SELECT JAN_CODE FROM GOODS_TABLE")));
            QVERIFY(read.next());

            GoodsDatabase goods(db->connection().connectionName());
            const GoodsDatabase::IndexUpdate update = goods.addMissingIndexes();
            QVERIFY2(update.failures.isEmpty(), qPrintable(update.failures.join(u'\n')));
            QCOMPARE(update.made.size(), 9);
            QCOMPARE(db->value(countIndexes).toInt(), 10);
            // With all ten present, a second run reports neither new indexes nor failures.
            const GoodsDatabase::IndexUpdate again = goods.addMissingIndexes();
            QVERIFY(again.made.isEmpty() && again.failures.isEmpty());
            read.finish();
            other.commit();
            other.close();
        }
        QSqlDatabase::removeDatabase(reader);
        // One left switched off by an import that ended half-way is switched on again.
        QVERIFY(db->exec(QStringLiteral("ALTER INDEX GOODS_PRICE2_IDX INACTIVE")));
        // The inactive index still exists, but the query no longer counts it. The next update must
        // switch it on and report it under made, like a new one.
        QCOMPARE(db->value(countIndexes).toInt(), 9);
        QCOMPARE(GoodsDatabase(db->connection().connectionName()).addMissingIndexes().made,
            QStringList { QStringLiteral("GOODS_PRICE2_IDX") });
        QCOMPARE(db->value(countIndexes).toInt(), 10);
        // The descending ones serve the descending orders.
        QVERIFY(db->value(QStringLiteral("SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                         "'GOODS_PRICE2_DESC_IDX'"))
                    .toInt()
            == 1);
    }

    // A database made from the current script already has the unit column, so there is nothing to
    // add.
    void currentTableIsLeftAlone()
    {
        auto db = makeGoods();
        GoodsDatabase goods(db->connection().connectionName());
        QCOMPARE(goods.updateDbUnit(), GoodsDatabase::SchemaUpdate::Current);
    }

    // A database that cannot be opened must surface as an AppError with the message meant for the
    // user, not as an empty result.
    void stoppedDatabaseRaises()
    {
        const QString name = QStringLiteral("stopped-goods");
        {
            // addDatabase() only registers the connection under its name, so the bad path shows up
            // on first use. The block drops this handle, leaving GoodsDatabase to find the
            // connection by name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(QStringLiteral("/nonexistent/folder/qn_goods.gdb"));
        }
        {
            GoodsDatabase goods(name);
            try {
                goods.inStoreCode(1);
                QFAIL("no error raised");
            } catch (const AppError &error) {
                QCOMPARE(error.message(),
                    QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
            }
            // Here too the failure is thrown, although updateDbUnit() can also hand back an error
            // text.
            QVERIFY_THROWS_EXCEPTION(AppError, goods.updateDbUnit());
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Suppliers come in the order of their readings: オツ before コウ, and the two with オツ by code,
    // giving 00002, 00003, 00001. Supplier 77777 has the reading ア and would be first, but it is
    // left out of the list.
    void referenceTablesInTheirOrder()
    {
        auto db = makeGoods(QStringLiteral("INSERT INTO SUPP_TABLE VALUES ('00002', '乙商店', 'オツ');"
                                           "INSERT INTO SUPP_TABLE VALUES ('00001', '甲商店', 'コウ');"
                                           "INSERT INTO SUPP_TABLE VALUES ('00003', '丙商店', 'オツ');"
                                           "INSERT INTO SUPP_TABLE VALUES ('77777', '諸口', 'ア');"));
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        GoodsDatabase goods(db->connection().connectionName());
        // The test inserts no tax classes; the two come with the newly made database.
        const QList<TaxClass> taxes = goods.taxClasses();
        QCOMPARE(taxes.size(), 2);
        QCOMPARE(taxes.at(0).code, 0);
        QCOMPARE(taxes.at(1).code, 1);
        QStringList codes;
        for (const Supplier &supplier : goods.suppliers())
            codes << supplier.code;
        QCOMPARE(codes,
            (QStringList { QStringLiteral("00002"), QStringLiteral("00003"), QStringLiteral("00001") }));
    }
};

KESTREL_TEST(TestGoodsDatabase)
#include "TestGoodsDatabase.moc"
