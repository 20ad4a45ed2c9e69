/*
 * Checks what a search finds, how its statement is built and sorted, and what the viewer and the
 * buttons make of a found row. Eight records, each placed to hit or just miss a condition, are
 * stored anew before each test and data row, so tests may update them freely. Most tests go
 * through run on the shared connection; the last two use searchOn, which is given the database's
 * name, user and password instead. Failures come back as text in the list's error.
 */
#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "shared/SqlHelpers.h"
#include "shared/TColumnSort.h"
#include "transmission/SendResultQuery.h"

#include <QTest>

using namespace SendResultSamples;

namespace {

using Keys = QList<qlonglong>;

// The record keys in ascending order, so that comparisons do not depend on the order of the rows.
// Repeated keys stay in: a record listed twice, say once for each of its goods lines, makes the
// comparison fail.
Keys keysOf(const SendResultList &list)
{
    Keys keys;
    for (const QSqlRecord &row : list.rows)
        keys << row.value(QStringLiteral("MASTER_SER")).toLongLong();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// 21 half-width digits; the shop search types the same number in full width.
const QString kShop = QStringLiteral("111111111111111111111");

} // namespace

class TestSendResultQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    // The fixed kNow keeps the count of recent errors independent of the day the tests run.
    SendResultList run(const SendResultConditions &conditions)
    {
        return SendResultQuery::search(m_db->connection(), conditions, kNow);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        // "ABC" stands inside the passport number, not in the goods line, so a hit shows that the
        // record's own columns are searched for parts of words.
        QVERIFY(store(*m_db, 1, "20240510090000001", { { "PASSPORTNO", "XABCX1" } }, { { "カメラ" } }));
        // The last millisecond of the day, by the time digits of the send number; its "ABC" exists
        // only in full width.
        QVERIFY(store(*m_db, 2, "20240510235959999", {}, { { "ＡＢＣ扇子" } }));
        // One millisecond before kDay begins. Record 4 lies at the first millisecond after it;
        // both hold "ABC" and must stay out of a search for the day alone.
        QVERIFY(store(*m_db, 3, "20240509235959999", { { "NAME", "ABC OUTSIDE" } }, { { "ABC" } }));
        QVERIFY(store(*m_db, 4, "20240511000000000", { { "NAME", "ABC AFTER" } }));
        // The first millisecond of the day. Its note is the only text with a percent sign and
        // apostrophes.
        QVERIFY(
            store(*m_db, 5, "20240510000000000", { { "RECENT_RESULT", "OK" }, { "NOTE", "100% 'quoted'" } }));
        // Both words occur, but in different goods lines, so the search for "QQ ZZ" must not find
        // this record.
        QVERIFY(store(*m_db, 6, "20240510100000000", { { "RECENT_RESULT", "TEST!OK" } },
            { { "QQ pen" }, { "ZZ ink" } }));
        QVERIFY(store(*m_db, 7, "20240510110000000", { { "RECENT_RESULT", "NG" } }, { { "box QQ ZZ" } }));
        // No goods line here: the two words are in two columns of the record itself, and that does
        // count as a hit.
        QVERIFY(store(*m_db, 8, "20240510120000000",
            { { "NAME", "QQ" }, { "RECEIPTNO", "ZZ1" }, { "SHOPID", kShop } }));
    }

    void searches_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<bool>("errorsOnly");
        QTest::addColumn<Keys>("keys");
        const QDate d = kDay;
        // Records 5 and 2, at the first and last millisecond, are in; 3 and 4, just outside, are
        // not.
        QTest::newRow("the day, both ends") << d << d << ""
                                            << "" << false << Keys { 1, 2, 5, 6, 7, 8 };
        QTest::newRow("three days") << d.addDays(-1) << d.addDays(1) << ""
                                    << "" << false << Keys { 1, 2, 3, 4, 5, 6, 7, 8 };
        QTest::newRow("ABC: full-width goods line, passport") << d << d << "ABC"
                                                              << "" << false << Keys { 1, 2 };
        QTest::newRow("full-width typed") << d << d << "ＡＢＣ"
                                          << "" << false << Keys { 1, 2 };
        // Record 3 lies on this day and holds "ABC", but lower case does not match it; the next
        // row types it in capitals and finds it.
        QTest::newRow("ABC the day before") << d.addDays(-1) << d.addDays(-1) << "abc"
                                            << "" << false << Keys {};
        QTest::newRow("ABC case as typed") << d.addDays(-1) << d.addDays(-1) << "ABC"
                                           << "" << false << Keys { 3 };
        // All words must meet in one place: in a single goods line, as in record 7, or in the
        // record's own columns, as in 8. Record 6 spreads them over two lines.
        QTest::newRow("two words: one line or own columns") << d << d << "QQ ZZ"
                                                            << "" << false << Keys { 7, 8 };
        QTest::newRow("full-width space between") << d << d << "QQ　ZZ"
                                                  << "" << false << Keys { 7, 8 };
        QTest::newRow("percent as text") << d << d << "%"
                                         << "" << false << Keys { 5 };
        // As a LIKE wildcard the underscore would match any character and return the whole day; as
        // text it occurs nowhere.
        QTest::newRow("underscore as text") << d << d << "_"
                                            << "" << false << Keys {};
        QTest::newRow("apostrophe as text") << d << d << "'quoted'"
                                            << "" << false << Keys { 5 };
        // "OK" and "TEST!OK" both count as success, so 5 and 6 drop out. Records 1, 2 and 8,
        // stored without a RECENT_RESULT of their own, are listed along with the "NG" of 7.
        QTest::newRow("errors only") << d << d << ""
                                     << "" << true << Keys { 1, 2, 7, 8 };
        QTest::newRow("shop, full width typed")
            << d << d << ""
            << "１１１１１１１１１１１１１１１１１１１１１" << false << Keys { 8 };
        // The digits are a middle part of record 2's send number, 2024 0510235959 999, so a word
        // need not start at its beginning.
        QTest::newRow("send number as a word") << d << d << "0510235959"
                                               << "" << false << Keys { 2 };
    }
    void searches()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, words);
        QFETCH(QString, shop);
        QFETCH(bool, errorsOnly);
        QFETCH(Keys, keys);
        // Filled by position: the shop comes before the words here, while the columns above name
        // the words first.
        SendResultConditions c { first, last, shop, errorsOnly, words };
        const SendResultList list = run(c);
        QVERIFY(list.error.isEmpty());
        QVERIFY(list.withGoodsLines);
        QCOMPARE(keysOf(list), keys);
    }

    // The test file's index statistics are those of empty tables, as in a shop's file that grew from
    // empty: the goods-line part still finds a record's lines by its key alone, never by walking the
    // lines of the whole day range for every record (a month took 20 s on 1,000,000 records).
    void goodsLinesFoundByTheRecordKey()
    {
        SendResultConditions conditions;
        // With both ends counted, the range is 31 days.
        conditions.firstDay = kDay.addDays(-30);
        conditions.lastDay = kDay;
        conditions.words = QStringLiteral("ABC");
        // Lines enough that the engine weighs its indexes as on a shop's file.
        QSqlQuery lines(m_db->connection());
        QVERIFY2(
            lines.exec(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 20000) DO BEGIN "
                "INSERT INTO DETAILS_TABLE (DETAILS_SER, MASTER_SER, SERIAL, GOODSTYPE, GOODS_NAME, NUMBER, "
                "PRICE, REDUCED, LQINDIVIDUAL, SENDNO) VALUES (100000 + :i, 1000 + :i / 2, MOD(:i, 2) + 1, "
                "'1', 'PEN', 1, "
                "100, '0', '0', '20240510' || LPAD(:i, 9, '0')); i = i + 1; END END")),
            qPrintable(lines.lastError().text()));
        // Only the engine's plan is examined. A slow plan would return the same rows, so the
        // search tests could not notice it.
        const QString plan
            = SqlPlanOf(m_db->connection(), SendResultQuery::listStatement(conditions, true).text);
        QVERIFY2(plan.contains(QStringLiteral("D INDEX (DETAILS_IDX)")), qPrintable(plan));
        // The send number index must not appear even beside the right one, as an engine may
        // combine several indexes.
        QVERIFY2(!plan.contains(QStringLiteral("DETAILS_SENDNO_IDX")), qPrintable(plan));
    }

    void typedTextNeverInTheStatement()
    {
        // Both free texts carry an apostrophe, which would end a quoted literal if they were
        // pasted into the statement.
        SendResultConditions c { kDay, kDay, QStringLiteral("x'y"), false,
            QStringLiteral("a'b; DROP TABLE") };
        const SendResultStatement statement = SendResultQuery::listStatement(c, true);
        QVERIFY(!statement.text.contains(QStringLiteral("a'b")));
        QVERIFY(!statement.text.contains(QStringLiteral("DROP")));
        QVERIFY(!statement.text.contains(QStringLiteral("x'y")));
        // The words are split at the space and each is bound as a value of its own. It stays
        // exactly as typed, semicolon included and with no wildcards added.
        QVERIFY(statement.values.contains(QStringLiteral("a'b;")));
    }

    void sortMap_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("column"); // empty: no order
        QTest::newRow("shop") << 0 << "SHOPID";
        // The column shows a text, but the order follows the status code behind it.
        QTest::newRow("state sorts as status") << 3 << "HTTP_STATUS";
        QTest::newRow("hidden key") << 15 << "MASTER_SER";
        // Indexes from 0 to 15 have a column; below and above that, sortColumn returns nothing and
        // the statement gets no ORDER BY.
        QTest::newRow("none") << -1 << "";
        QTest::newRow("past the last") << 16 << "";
        QTest::newRow("far off") << 1000 << "";
    }
    void sortMap()
    {
        QFETCH(int, index);
        QFETCH(QString, column);
        const std::optional<QString> found = SendResultQuery::sortColumn(index);
        QCOMPARE(found.value_or(QString()), column);
        SendResultConditions c { kDay, kDay };
        c.sortIndex = index;
        // Set in all rows, which also shows that a direction without a column adds no sort clause.
        c.sortDesc = true;
        const QString text = SendResultQuery::listStatement(c, true).text;
        QCOMPARE(text.contains(QStringLiteral("ORDER BY")), !column.isEmpty());
        // The order must close the statement and name the column through H.
        if (!column.isEmpty())
            QVERIFY(text.endsWith(QStringLiteral("ORDER BY H.%1 DESC").arg(column)));
    }

    void stateTitleSortsByStatus()
    {
        // Makes 201 in record 7 the lowest status and 470 in record 2 the highest, so the first
        // row alone tells the direction.
        QVERIFY(
            m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '300'; "
                                      "UPDATE HEADER_TABLE SET HTTP_STATUS = '470' WHERE MASTER_SER = 2; "
                                      "UPDATE HEADER_TABLE SET HTTP_STATUS = '201' WHERE MASTER_SER = 7")));
        TColumnSort sort;
        // The first click on a title sorts ascending, with "▽" as its mark; the second click on
        // the same title turns to descending and "△".
        sort.titleClick(2);
        SendResultConditions c { kDay, kDay };
        c.sortIndex = sort.Index;
        c.sortDesc = sort.SortDesc;
        QCOMPARE(run(c).rows.first().value("MASTER_SER").toLongLong(), 7);
        QCOMPARE(sort.mark(), QStringLiteral("▽"));
        sort.titleClick(2);
        c.sortDesc = sort.SortDesc;
        QCOMPARE(run(c).rows.first().value("MASTER_SER").toLongLong(), 2);
        QCOMPARE(sort.mark(), QStringLiteral("△"));
    }

    void recentErrors_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("count");
        QTest::newRow("six days ago") << 6 << 1;
        QTest::newRow("seven days ago, the day counts") << 7 << 1;
        QTest::newRow("eight days ago") << 8 << 0;
    }
    // The count follows SELLDATE and not the days searched: record 9 has a send number of
    // 2024-04-01, outside the listed day, and still counts up to seven days back. The zero in the
    // last row shows that the eight stored records add nothing.
    void recentErrors()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, count);
        QVERIFY(store(*m_db, 9, "20240401000000000",
            { { "HTTP_STATUS", "470" }, { "SELLDATE", kDay.addDays(-daysAgo) } }));
        QCOMPARE(run({ kDay, kDay }).recentErrors, count);
    }

    void stateTextFromTheLookup()
    {
        // Only record 1 has this word, so the list has exactly one row; the viewer and button
        // tests pick their record the same way.
        const SendResultList list = run({ kDay, kDay, {}, false, QStringLiteral("カメラ") });
        QCOMPARE(list.rows.size(), 1);
        QCOMPARE(
            SendResultQuery::fieldText(list.rows.first().value("HTTP_STATUS_MES")), QStringLiteral("未送信"));
    }

    void viewer_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answers"); // statements after the record
        QTest::addColumn<QStringList>("lines");
        const QString sep = QStringLiteral("---------国税庁サーバー 返信内容---------");
        // Without an answer the state stands above the separator; once there is an answer it moves
        // below, followed by the receipt number.
        QTest::newRow("no answer") << "---"
                                   << "" << QStringList { "未送信", sep };
        // RECEIVENO holds the four letters "null" here, not an SQL null, and is shown as not yet
        // received.
        QTest::newRow("receive number null") << "201"
                                             << "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, "
                                                "SEND_MASTER_SER, RECEIVENO) VALUES (10, 1, 'null')"
                                             << QStringList { sep, "受付済", "受付番号:未受付" };
        // Two answers belong to the same record; the one with the higher REC_MASTER_SER, 11, is
        // shown and the older one is left out.
        QTest::newRow("newest answer") << "201"
                                       << "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, "
                                          "RECEIVENO) VALUES (10, 1, 'R-OLD');"
                                          "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, "
                                          "RECEIVENO) VALUES (11, 1, 'R-NEW')"
                                       << QStringList { sep, "受付済", "受付番号:R-NEW" };
        // An error code finds its text although the last two characters differ: ...AB01 takes the
        // text stored for ...AB99. The entry ...AB999 begins alike but is one character longer and
        // is not used. "E%" finds no text and appears alone, so its percent sign does not act as a
        // wildcard that would reach "EXX".
        QTest::newRow("470 with a coded error")
            << "470"
            << "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, RECEIVENO) VALUES (10, 1, "
               "'null');"
               "INSERT INTO REC_DETAILS_TABLE VALUES (10, 1, 'E0123456789AB01');"
               "INSERT INTO REC_DETAILS_TABLE VALUES (10, 2, 'E%');"
               "INSERT INTO ERROR_TABLE VALUES ('E0123456789AB99', '氏名の形式が誤っています');"
               "INSERT INTO ERROR_TABLE VALUES ('E0123456789AB999', '長すぎるコード');"
               "INSERT INTO ERROR_TABLE VALUES ('EXX', '一文字違い')"
            << QStringList { "【購入記録情報は、免税販売管理システムで受け付けされていません。】",
                   "「データ確認・修正」ボタンからデータを呼び出し、下記エラー項目を修正のうえ再登録してくだ"
                   "さい。",
                   sep, "要修正", "受付番号:未受付", "処理結果コード↓↓↓",
                   "E0123456789AB01:氏名の形式が誤っています", "処理結果コード↓↓↓", "E%" };
    }
    void viewer()
    {
        QFETCH(QString, status);
        QFETCH(QString, answers);
        QFETCH(QStringList, lines);
        // The status must be changed before the search below, because viewerLines is handed the
        // row as it was read.
        QVERIFY(m_db->exec(
            QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '%1' WHERE MASTER_SER = 1").arg(status)));
        if (!answers.isEmpty())
            QVERIFY2(m_db->exec(answers), qPrintable(m_db->error()));
        const SendResultList list = run({ kDay, kDay, {}, false, QStringLiteral("カメラ") });
        QCOMPARE(list.rows.size(), 1);
        QCOMPARE(SendResultQuery::viewerLines(m_db->connection(), list.rows.first()), lines);
    }

    void buttons_data()
    {
        QTest::addColumn<int>("general");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<QString>("enabled"); // Button1, Button9, Button10 as 1/0
        QTest::newRow("no row") << 100 << false << false << "000";
        QTest::newRow("a record") << 100 << false << true << "111";
        // A negative total marks a cancellation, which can be confirmed but neither cancelled
        // again nor reused. Browsing, in the next row, leaves the same single button.
        QTest::newRow("a cancellation") << -100 << false << true << "100";
        QTest::newRow("browsing") << 100 << true << true << "100";
    }
    void buttons()
    {
        QFETCH(int, general);
        QFETCH(bool, browse);
        QFETCH(bool, withRow);
        QFETCH(QString, enabled);
        QVERIFY(m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET GENERALTOTAL = %1").arg(general)));
        const SendResultList list = run({ kDay, kDay, {}, false, QStringLiteral("カメラ") });
        // A null pointer stands for no selected row and switches all three buttons off. Otherwise
        // the pointer leads into list, which must stay alive during the call.
        const auto states = SendResultQuery::buttonStates(withRow ? &list.rows.first() : nullptr, browse);
        // Joins the three states into a text such as "100", in the order confirm, cancel, reuse,
        // so that one comparison shows them all.
        const QString got = QString::number(int(states.confirm)) + QString::number(int(states.cancel))
            + QString::number(int(states.reuse));
        QCOMPARE(got, enabled);
    }

    // The database file does not exist. searchOn neither throws nor returns a silent empty list,
    // but puts a message for the user into error.
    void unreachableDatabaseGivesTheMessage()
    {
        const SendResultList list = SendResultQuery::searchOn(
            { m_db->folder() + QStringLiteral("missing.gdb"), m_db->user(), m_db->password() },
            { kDay, kDay }, kNow);
        QCOMPARE(list.error, QStringLiteral("エラー：データが読み込めません。"));
    }

    // A second connection sees only committed data, so this also shows that the stored records
    // were committed. The keys equal those of the first search row, which run finds on the shared
    // connection.
    void ownConnectionReadsTheSameRows()
    {
        const SendResultList list = SendResultQuery::searchOn(
            { m_db->databaseName(), m_db->user(), m_db->password() }, { kDay, kDay }, kNow);
        QVERIFY(list.error.isEmpty());
        QCOMPARE(keysOf(list), (Keys { 1, 2, 5, 6, 7, 8 }));
    }
};

KESTREL_TEST(TestSendResultQuery)
#include "TestSendResultQuery.moc"
