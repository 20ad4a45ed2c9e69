/*
 * Checks how GoodsImportRegistration writes a grid of import rows into GOODS_TABLE, either adding
 * to the stored rows or replacing them. The grid is checked first and the writing follows, and a
 * failure at any point has to leave the old rows as they were. Duplicate questions and progress go
 * through hooks, which the tests also use to look at the database from other connections during a
 * write. Each test builds its own database, so none depends on rows left by another.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsImportRegistration.h"
#include "shared/FirebirdEnv.h"

#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Builds a row that passes the checks of the grid, filled up to the 20 cells that the reader
// produces. Tests then overwrite single cells by index: 9 is the cost price, 10 the selling price,
// 16 the degree and 17 the tax rate.
QStringList gridRow(int number, const QString &jan, const QString &name = QStringLiteral("品"),
    const QString &price2 = QStringLiteral("1500"))
{
    QStringList row { QString::number(number), jan, QStringLiteral("G"), name };
    while (row.size() < 20)
        row << QString(QLatin1String(""));
    row[9] = QStringLiteral("800");
    row[10] = price2;
    row[11] = QStringLiteral("本");
    row[12] = QStringLiteral("0");
    return row;
}

// Returns one statement ending in a semicolon, so that several can be joined into one script. The
// values are put in without escaping and must not contain an apostrophe. No SER is given, so the
// database numbers the row.
QString insertStoredJan(const QString &jan, const QString &name = QStringLiteral("old"))
{
    return QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, PRICE2) VALUES ('%1', '%2', 1);")
        .arg(jan, name);
}

} // namespace

class TestGoodsImportRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> makeGoods(const QString &rows = {})
    {
        auto db = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), rows);
        return db;
    }
    // Binds the code as a parameter and reads through the connection of the test database, so it
    // sees what the registration has committed.
    QString nameOf(TestDatabase &db, const QString &jan)
    {
        return db.value(QStringLiteral("SELECT GOODS_NAME FROM GOODS_TABLE WHERE JAN_CODE = ?"), { jan })
            .toString();
    }
    int count(TestDatabase &db)
    {
        return db.value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt();
    }

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    // Sends one row through and reads back how the cells were converted. The queries need no
    // WHERE, because this is the only row in the table.
    void rowsAreStoredAsTheyStand()
    {
        auto db = makeGoods();
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        QStringList row = gridRow(1, QStringLiteral("4901234567894"), QStringLiteral("A,B \"x\""));
        row[9] = QString(QLatin1String("")); // an empty cost price stores NULL
        row[2] = QString(QLatin1String("")); // an empty text stores ''
        row[16] = QStringLiteral("15.55");
        row[17] = QStringLiteral("-1");
        GoodsImportRegistration registration(db->connection().connectionName());
        const auto outcome = registration.run(GoodsImportRegistration::Mode::Add, { row }, true, {});
        QVERIFY2(outcome.stored, qPrintable(outcome.message));
        QCOMPARE(nameOf(*db, QStringLiteral("4901234567894")), QStringLiteral("A,B \"x\""));
        QVERIFY(db->value(QStringLiteral("SELECT PRICE1 FROM GOODS_TABLE")).isNull());
        QCOMPARE(db->value(QStringLiteral("SELECT GOODS_CODE FROM GOODS_TABLE")).toString(), QString());
        QVERIFY(!db->value(QStringLiteral("SELECT GOODS_CODE FROM GOODS_TABLE")).isNull());
        // The degree is stored with one decimal, so 15.55 comes back as 15.6.
        QCOMPARE(db->value(QStringLiteral("SELECT TAXFREE_LQALCOHOL FROM GOODS_TABLE")).toDouble(), 15.6);
        QCOMPARE(db->value(QStringLiteral("SELECT TAXFREE_LQTAXRATE FROM GOODS_TABLE")).toInt(), -1);
        QVERIFY(db->value(QStringLiteral("SELECT TAXFREE_LQPRICE FROM GOODS_TABLE")).isNull());
    }

    // The messages count columns from 1 and the grid from 0, so cell 10 is reported as column 11.
    // An empty JAN code is the exception, with a message that names only the row.
    void badRowStoresNothing_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty selling price")
            << 10 << QString() << QStringLiteral("2行目 11列目 データエラー:入力値を確認してください。\r\n");
        QTest::newRow("cost price not a number")
            << 9 << QStringLiteral("1,500")
            << QStringLiteral("2行目 10列目 データエラー:入力値を確認してください。\r\n");
        // 9,999,999,999 is a valid number but larger than 2,147,483,647, the limit of a 32-bit
        // integer, so it has to be refused before it is stored.
        QTest::newRow("rate beyond 32 bits")
            << 17 << QStringLiteral("9999999999") << QStringLiteral("2行目 18列目 データエラー:");
        QTest::newRow("degree not a number")
            << 16 << QStringLiteral("15度") << QStringLiteral("2行目 17列目 データエラー:");
        QTest::newRow("code too wide")
            << 5 << QStringLiteral("123456") << QStringLiteral("2行目 6列目 データエラー:");
        QTest::newRow("check digit")
            << 1 << QStringLiteral("4901234567890")
            << QStringLiteral("2行目 2列目 データエラー:入力値を確認してください。\r\n4901234567890 "
                              "JANコード　チェックデジットエラー　"
                              "JANコードの形式を満たしていません。\r\n\r\n登録を中止します。");
        QTest::newRow("empty JAN code")
            << 1 << QString() << QStringLiteral("2行目 JANコードが空白です\r\n\r\n登録を中止します。");
    }
    // The bad row stands between two good ones, so writing the first before the second is checked
    // would show up in the count.
    void badRowStoresNothing()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto db = makeGoods(insertStoredJan(QStringLiteral("4901234567900")));
        QList<QStringList> rows { gridRow(1, QStringLiteral("2900000000018")),
            gridRow(2, QStringLiteral("2900000000025")), gridRow(3, QStringLiteral("2900000000032")) };
        // A null value in the data table stands for an empty cell and is turned into an empty text
        // that is not null.
        rows[1][column] = value.isNull() ? QString(QLatin1String("")) : value;
        // Both modes run on the same database. The old row has to survive each of them, which for
        // Replace means that a failed run must not have removed it.
        for (auto mode : { GoodsImportRegistration::Mode::Add, GoodsImportRegistration::Mode::Replace }) {
            const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                     .run(mode, GoodsImportRows(rows), true, {});
            QVERIFY(!outcome.stored);
            QVERIFY2(outcome.message.startsWith(message), qPrintable(outcome.message));
            QVERIFY(outcome.message.endsWith(QStringLiteral("登録を中止します。")));
            QCOMPARE(count(*db), 1);
            QCOMPARE(nameOf(*db, QStringLiteral("4901234567900")), QStringLiteral("old"));
        }
    }

    void failureOfTheLastStatementStoresNothing()
    {
        // The third row passes every check of the grid, but the database refuses it.
        auto db = makeGoods(insertStoredJan(QStringLiteral("4901234567900"))
            + QStringLiteral(
                "ALTER TABLE GOODS_TABLE ADD CONSTRAINT REFUSED_NAME CHECK (GOODS_NAME <> 'refused');"));
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        QList<QStringList> rows { gridRow(1, QStringLiteral("2900000000018")),
            gridRow(2, QStringLiteral("2900000000025")),
            gridRow(3, QStringLiteral("2900000000032"), QStringLiteral("refused")) };
        // The character takes two UTF-16 units, so a length check that counts units would refuse
        // it as column 14. Column 21 in the message below lies past the 20 cells and so marks a
        // refusal by the database, not by a cell check.
        rows[2][13] = QString::fromUtf8("\xF0\x9F\x8D\xB6"); // one character outside the BMP fits a CHAR(1)
        const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                 .run(GoodsImportRegistration::Mode::Add, GoodsImportRows(rows), true, {});
        QVERIFY(!outcome.stored);
        QVERIFY2(outcome.message.startsWith(
                     QStringLiteral("3行目 21列目 データエラー:入力値を確認してください。\r\n")),
            qPrintable(outcome.message));
        QCOMPARE(count(*db), 1);
    }

    // A write of many rows into a table that holds few switches the list's sort indexes off and
    // rebuilds them afterwards, also when it fails; another program reads the table meanwhile.
    void bulkWriteRebuildsTheSortIndexes_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("additional, many rows") << false << 6000 << false << true;
        QTest::newRow("new registration, many rows") << true << 6000 << false << true;
        QTest::newRow("many rows, the last refused") << false << 6000 << true << true;
        QTest::newRow("few rows") << false << 20 << false << false;
    }
    // Three parties use the table at once: the registration writes, a reader keeps an ordered
    // query open throughout, and an observer looks at the index state and stores a row of its own.
    void bulkWriteRebuildsTheSortIndexes()
    {
        QFETCH(bool, replace);
        QFETCH(int, rows);
        QFETCH(bool, fails);
        QFETCH(bool, switchedOff);
        auto db = makeGoods(insertStoredJan(QStringLiteral("4901234567900"))
            + QStringLiteral(
                "ALTER TABLE GOODS_TABLE ADD CONSTRAINT REFUSED_NAME CHECK (GOODS_NAME <> 'refused');"));
        QVERIFY2(db->isValid(), qPrintable(db->error()));
        QList<QStringList> grid;
        // The number is padded to 11 digits, so i = 7 gives 4500000000007. These codes do not all
        // carry a correct check digit, which is why run() below gets false for that check. In the
        // failing case only the last row is refused, after the others were written.
        for (int i = 0; i < rows; ++i)
            grid << gridRow(i + 1, QStringLiteral("45%1").arg(i, 11, 10, QLatin1Char('0')),
                fails && i == rows - 1 ? QStringLiteral("refused") : QStringLiteral("品%1").arg(i));
        // Firebird lists its indexes in RDB$INDICES and marks those switched off there. The same
        // query serves during the write and after it.
        const QString inactive = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = "
                                                "'GOODS_TABLE' AND RDB$INDEX_INACTIVE = 1");
        int mostOff = 0;
        const QString readerName = QStringLiteral("bulk-reader");
        const QString observerName = QStringLiteral("bulk-observer");
        {
            QSqlDatabase reader = QSqlDatabase::cloneDatabase(db->connection(), readerName);
            QSqlDatabase observer = QSqlDatabase::cloneDatabase(db->connection(), observerName);
            QVERIFY(reader.open() && observer.open());
            // Opens a transaction and fetches one row, so that the cursor is really in use while
            // the indexes are switched off and rebuilt.
            QVERIFY(reader.transaction());
            QSqlQuery read(reader);
            QVERIFY(
                read.exec(QStringLiteral("SELECT JAN_CODE FROM GOODS_TABLE ORDER BY PRICE2 DESC, SER DESC")));
            QVERIFY(read.next());
            GoodsImportRegistrationHooks hooks;
            bool inserted = false;
            // Called while the registration works. The highest number of inactive indexes is kept,
            // because they are active again by the time run() returns. An insert that fails is
            // tried again at the next call.
            hooks.progress = [&](int done, int total) {
                if (done <= total / 2)
                    return; // still asking and checking
                QSqlQuery look(observer);
                if (look.exec(inactive) && look.next())
                    mostOff = std::max(mostOff, look.value(0).toInt());
                // Another PC stores a row meanwhile (under a SER of its own: a new registration numbers
                // its rows from 1, which a row numbered by the generator would wait for).
                if (!inserted)
                    inserted = look.exec(
                        QStringLiteral("INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_NAME, PRICE2) "
                                       "VALUES (999999, '4999999999999', 'x', 7)"));
            };
            const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                     .run(replace ? GoodsImportRegistration::Mode::Replace
                                                  : GoodsImportRegistration::Mode::Add,
                                         GoodsImportRows(grid), false, hooks);
            QVERIFY2(outcome.stored == !fails, qPrintable(outcome.message));
            // The cursor is closed before the commit ends the transaction it belongs to.
            read.finish();
            reader.commit();
            reader.close();
            observer.close();
        }
        QSqlDatabase::removeDatabase(readerName);
        QSqlDatabase::removeDatabase(observerName);
        // With few rows no index may go off at all; with many, all the sort indexes have to be off
        // at the same moment.
        QCOMPARE(mostOff, switchedOff ? int(GoodsDatabase::sortIndexNames().size()) : 0);
        QCOMPARE(db->value(inactive).toInt(), 0);
        // The last 1 is the row of the other PC, which stays in each case. That gives 1 + 1 = 2
        // after a failure, 6,000 + 1 for a replacement, 6,001 + 1 for an addition and 21 + 1 for
        // the short grid.
        const int stored = (fails ? 1 : replace ? rows : rows + 1) + 1;
        QCOMPARE(count(*db), stored);
        // The rebuilt indexes hold every row, the other PC's too.
        QCOMPARE(db->value(QStringLiteral(
                               "SELECT COUNT(*) FROM (SELECT SER FROM GOODS_TABLE ORDER BY PRICE2 DESC, "
                               "SER DESC)"))
                     .toInt(),
            stored);
        QCOMPARE(
            db->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE WHERE JAN_CODE = '4999999999999'"))
                .toInt(),
            1);
    }

    // Yes overwrites the stored row and No keeps it. The two answers for all also apply to the row
    // being asked about, so No followed by YesToAll asks twice and leaves old, n2, n3.
    void duplicateAnswers_data()
    {
        QTest::addColumn<QList<DuplicateAnswer>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("names"); // of the three stored codes afterwards
        QTest::newRow("Yes, No, Yes")
            << QList<DuplicateAnswer> { DuplicateAnswer::Yes, DuplicateAnswer::No, DuplicateAnswer::Yes } << 3
            << QStringList { "n1", "old", "n3" };
        QTest::newRow("No to all asks no more") << QList<DuplicateAnswer> { DuplicateAnswer::NoToAll } << 1
                                                << QStringList { "old", "old", "old" };
        QTest::newRow("Yes to all asks no more") << QList<DuplicateAnswer> { DuplicateAnswer::No,
            DuplicateAnswer::YesToAll } << 2 << QStringList { "old", "n2", "n3" };
    }
    void duplicateAnswers()
    {
        QFETCH(QList<DuplicateAnswer>, answers);
        QFETCH(int, questions);
        QFETCH(QStringList, names);
        const QStringList codes { "4901234567894", "4901234567900", "4901234567917" };
        auto db
            = makeGoods(insertStoredJan(codes[0]) + insertStoredJan(codes[1]) + insertStoredJan(codes[2]));
        QList<QStringList> rows;
        for (int i = 0; i < 3; ++i)
            rows << gridRow(i + 1, codes[i], QStringLiteral("n%1").arg(i + 1));
        // This code is not stored yet, so the row has to go in without a question, also after No
        // to all.
        rows << gridRow(4, QStringLiteral("2900000000018"), QStringLiteral("new"));
        QStringList asked;
        GoodsImportRegistrationHooks hooks;
        hooks.askDuplicate = [&](const QString &message) {
            asked << message;
            // Answers are taken by the number of questions asked so far. A question too many gets
            // No, and the count below reveals it.
            return answers.value(asked.size() - 1, DuplicateAnswer::No);
        };
        const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                 .run(GoodsImportRegistration::Mode::Add, GoodsImportRows(rows), true, hooks);
        QVERIFY2(outcome.stored, qPrintable(outcome.message));
        QCOMPARE(asked.size(), questions);
        QCOMPARE(asked.first(),
            QStringLiteral("1行目 データエラー:4901234567894 JANコードが重複しています。上書きしますか？"));
        QStringList got;
        for (const QString &code : codes)
            got << nameOf(*db, code);
        QCOMPARE(got, names);
        QCOMPARE(nameOf(*db, QStringLiteral("2900000000018")), QStringLiteral("new"));
    }

    // The second row repeats the code of the first, so it is a duplicate although the database
    // held no such code when the run began.
    void earlierRowOfTheFileCountsAsStored()
    {
        auto db = makeGoods(insertStoredJan(QStringLiteral("4901234567900")));
        const QList<QStringList> rows { gridRow(1, QStringLiteral("2900000000018"), QStringLiteral("first")),
            gridRow(2, QStringLiteral("2900000000018"), QStringLiteral("second")) };
        for (auto mode : { GoodsImportRegistration::Mode::Add, GoodsImportRegistration::Mode::Replace }) {
            QStringList asked;
            GoodsImportRegistrationHooks hooks;
            hooks.askDuplicate = [&](const QString &message) {
                asked << message;
                return DuplicateAnswer::Yes;
            };
            const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                     .run(mode, GoodsImportRows(rows), true, hooks);
            QVERIFY2(outcome.stored, qPrintable(outcome.message));
            // The second pass finds the code stored by the first pass and must still ask only
            // once, because a replacement discards the stored rows and compares only within the
            // file.
            QCOMPARE(asked.size(), 1);
            QVERIFY(asked.first().startsWith(QStringLiteral("2行目 データエラー:2900000000018 ")));
            QCOMPARE(nameOf(*db, QStringLiteral("2900000000018")), QStringLiteral("second"));
        }
        QCOMPARE(count(*db), 1); // the new registration removed the old row
    }

    // A replacement numbers its rows from 1, and a Firebird generator is not reset by a rollback.
    // The generator therefore has to be right after a failure too, or a later insert could get one
    // of the numbers 1 to 12 that are still in use.
    void failedReplacementKeepsOldRowsAndNumbers()
    {
        QString stored;
        for (int i = 0; i < 12; ++i)
            stored += insertStoredJan(QStringLiteral("49000000%1").arg(i, 5, 10, QLatin1Char('0')));
        auto db = makeGoods(stored);
        QList<QStringList> rows;
        for (int i = 0; i < 12; ++i)
            rows << gridRow(i + 1, GoodsDatabase::inStoreCodeAfter(std::nullopt, i + 1));
        // Makes the selling price of row 10 no number. With twelve rows the message also has to
        // show a row number of two digits.
        rows[9][10] = QStringLiteral("x"); // the tenth row
        const auto outcome
            = GoodsImportRegistration(db->connection().connectionName())
                  .run(GoodsImportRegistration::Mode::Replace, GoodsImportRows(rows), true, {});
        QVERIFY(!outcome.stored);
        QVERIFY(outcome.message.startsWith(QStringLiteral("10行目 11列目 ")));
        QCOMPARE(count(*db), 12);
        GoodsDatabase goods(db->connection().connectionName());
        const int maxSer = db->value(QStringLiteral("SELECT MAX(SER) FROM GOODS_TABLE")).toInt();
        GoodsRecord later;
        later.janCode = QStringLiteral("4901234567894");
        // Inserts the ordinary way after the failed run. Its SER has to lie above those of the
        // rows that were kept.
        QVERIFY(goods.insertGoods(later) > maxSer);
    }

    // An empty grid counts as success and changes nothing.
    void onlyHeadingsStoreNothing()
    {
        auto db = makeGoods(insertStoredJan(QStringLiteral("4901234567900")));
        const auto outcome = GoodsImportRegistration(db->connection().connectionName())
                                 .run(GoodsImportRegistration::Mode::Add, {}, true, {});
        QVERIFY(outcome.stored);
        QCOMPARE(count(*db), 1);
    }

    // The connection is known under its name but its path cannot be opened. run() has to return
    // the message for a stopped database and must not throw.
    void stoppedDatabaseIsReported()
    {
        const QString name = QStringLiteral("stopped-import");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(QStringLiteral("/nonexistent/folder/qn_goods.gdb"));
        }
        const auto outcome = GoodsImportRegistration(name).run(
            GoodsImportRegistration::Mode::Add, { gridRow(1, QStringLiteral("4901234567894")) }, true, {});
        QVERIFY(!outcome.stored);
        QCOMPARE(outcome.message,
            QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        QSqlDatabase::removeDatabase(name);
    }
};

KESTREL_TEST(TestGoodsImportRegistration)
#include "TestGoodsImportRegistration.moc"
