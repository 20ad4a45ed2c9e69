/*
 * Runs GoodsListFetcher against an embedded Firebird database filled with 450 goods and checks
 * which rows arrive, in which batches and when. Each test starts a statement, collects what
 * batchReady delivers in m_batches, and asks for more with the generation that start returned. The
 * batches arrive through the event loop, so the tests wait with QTRY macros and use short fixed
 * waits to show that nothing further comes. The database is shared by the tests, while the fetcher
 * and the collected batches are new for each one.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsListFetcher.h"
#include "shared/FirebirdEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

// Name under which the connection settings are registered; the fetcher is given this name, not a
// connection object.
const QString kSource = QStringLiteral("fetcher-source");

// Counts some 135 million rows: fifteen seconds or more unless it is cancelled.
const GoodsListStatement kSlow { QStringLiteral(
                                     "SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, "
                                     "(SELECT FIRST 40 1 AS X FROM RDB$FIELDS) d"),
    {}, {} };

// The bound is exclusive: 4 gives SER 1, 2 and 3. The default lies far above the 450 rows, so it
// lets them all through, and the ordering makes each batch predictable.
GoodsListStatement serStatement(int below = 1000000)
{
    return { QStringLiteral("SELECT SER FROM GOODS_TABLE WHERE SER < ? ORDER BY SER"), { below }, {} };
}

} // namespace

class TestGoodsListFetcher : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<GoodsListFetcher> m_fetcher;
    QList<GoodsListBatch> m_batches;

    // Counts the attachments to the test database apart from the engine's own, which carry a
    // system flag.
    int attachments()
    {
        // The test's own connection is one of them.
        return m_goods->value(
                          QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"))
            .toInt();
    }
    static QList<int> sers(const GoodsListBatch &batch)
    {
        QList<int> values;
        for (const QVariantList &row : batch.rows)
            values << row.value(0).toInt();
        return values;
    }

private slots:
    void initTestCase()
    {
        // The environment has to be prepared before the first database is opened.
        PrepareEmbeddedFirebirdEnv();
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"));
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
        // No SER is given in the insert, yet the tests rely on the rows being numbered 1 to 450
        // without gaps.
        QSqlQuery fill(m_goods->connection());
        QVERIFY(fill.exec(
            QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 450) DO BEGIN "
                           "INSERT INTO GOODS_TABLE (GOODS_NAME) VALUES ('品' || :i); i = i + 1; END END")));
        // Only registers the settings; this connection is not opened here, so it adds nothing to
        // the attachment counts. The handle is local because removeDatabase expects no
        // QSqlDatabase object for the name to be left in use.
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), kSource);
        source.setDatabaseName(m_goods->databaseName());
        source.setUserName(m_goods->user());
        source.setPassword(m_goods->password());
        source.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    }
    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(kSource);
        m_goods.reset();
    }
    void init()
    {
        m_batches.clear();
        // A new fetcher for each test keeps late batches of an earlier test out of m_batches.
        m_fetcher = std::make_unique<GoodsListFetcher>(kSource);
        connect(m_fetcher.get(), &GoodsListFetcher::batchReady, this,
            [this](const GoodsListBatch &batch) { m_batches << batch; });
    }
    void cleanup() { m_fetcher.reset(); }

    void rowsComeInTheBatchesAskedFor()
    {
        const quint64 generation = m_fetcher->start(serStatement(), 200);
        QTRY_COMPARE(m_batches.size(), 1);
        QCOMPARE(m_batches[0].generation, generation);
        QVERIFY(m_batches[0].first);
        QVERIFY(!m_batches[0].atEnd);
        QCOMPARE(m_batches[0].rows.size(), 200);
        QCOMPARE(sers(m_batches[0]).first(), 1);
        // Nothing more comes until it is asked for.
        QTest::qWait(50);
        QCOMPARE(m_batches.size(), 1);
        m_fetcher->fetchMore(generation, 200);
        QTRY_COMPARE(m_batches.size(), 2);
        QVERIFY(!m_batches[1].first);
        QCOMPARE(sers(m_batches[1]).first(), 201);
        // 400 of the 450 rows have been handed on, so this request for 200 brings the last 50 and
        // the end mark.
        m_fetcher->fetchMore(generation, 200);
        QTRY_COMPARE(m_batches.size(), 3);
        QCOMPARE(m_batches[2].rows.size(), 50);
        QVERIFY(m_batches[2].atEnd);
        QCOMPARE(sers(m_batches[2]).last(), 450);
    }

    // A list shown and left alone with rows still to come holds no transaction of the goods file
    // open (it would be the file's oldest active one), and still hands on every row when asked.
    // Rows found slowly are handed on as they come when asked so, the first batch after the time
    // given, the rest unasked; otherwise the first batch waits for all the rows asked for.
    void slowRowsAreHandedOnAsTheyCome_data()
    {
        QTest::addColumn<bool>("early");
        QTest::newRow("handed on early") << true;
        QTest::newRow("first rows whole") << false;
    }
    void slowRowsAreHandedOnAsTheyCome()
    {
        QFETCH(bool, early);
        // Five rows, each after some tens of milliseconds of the engine's work.
        const GoodsListStatement slowRows {
            QStringLiteral(
                "EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE I INTEGER; BEGIN N = 0; WHILE (N < 5) DO BEGIN "
                "I = 0; WHILE (I < 300000) DO I = I + 1; N = N + 1; SUSPEND; END END"),
            {}, {}
        };
        // With a limit of 1 the first batch falls due long before five rows are found; without
        // one, the fetcher waits for all five.
        const quint64 generation
            = m_fetcher->start(slowRows, 5, early ? std::optional<int>(1) : std::nullopt);
        // Adds up rows, not batches, because the number of batches in the early case depends on
        // the speed of the machine.
        const auto handedOn = [this] {
            qsizetype rows = 0;
            for (const GoodsListBatch &batch : m_batches)
                rows += batch.rows.size();
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(handedOn(), 5, 20000);
        QTest::qWait(200); // nothing more comes unasked
        QCOMPARE(handedOn(), 5);
        if (!early)
            QCOMPARE(m_batches.size(), 1);
        QList<int> all;
        for (const GoodsListBatch &batch : m_batches) {
            QCOMPARE(batch.generation, generation);
            // Compares addresses to find the first element, which works only because the loop
            // takes the batches by reference.
            QCOMPARE(batch.first, &batch == &m_batches.first());
            // Batches that come unasked after the first are marked topUp; the whole case has a
            // single batch and so no such mark.
            QCOMPARE(batch.topUp, early && !batch.first);
            QVERIFY(batch.error.isEmpty());
            all += sers(batch);
        }
        QCOMPARE(all, (QList<int> { 1, 2, 3, 4, 5 }));
        if (early)
            QVERIFY(m_batches.first().rows.size() < 5);
    }

    // Counts the transactions of all other attachments while the list rests with 350 rows still to
    // come, then reads on to show that the position was not lost.
    void idleListHoldsNoTransaction()
    {
        const auto others = [this] {
            return m_goods
                ->value(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS "
                                       "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                .toInt();
        };
        const quint64 generation = m_fetcher->start(serStatement(), 100);
        QTRY_COMPARE(m_batches.size(), 1);
        QVERIFY(!m_batches[0].atEnd);
        // Polled, because the transaction may end a little after the batch has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(others(), 0, 5000);
        // One attachment is the test's own, the other the fetcher's.
        QCOMPARE(attachments(), 2); // the list's connection stays, idle
        m_fetcher->fetchMore(generation, 300);
        QTRY_COMPARE(m_batches.size(), 2);
        QCOMPARE(sers(m_batches[1]).first(), 101);
        QVERIFY(!m_batches[1].atEnd);
        // 100 and 300 rows are out, so 50 are left although 300 are asked for.
        m_fetcher->fetchMore(generation, 300);
        QTRY_COMPARE(m_batches.size(), 3);
        QCOMPARE(m_batches[2].rows.size(), 50);
        QVERIFY(m_batches[2].atEnd);
        QCOMPARE(sers(m_batches[2]).last(), 450);
    }

    void aNewStartCancelsTheRunningStatement()
    {
        QElapsedTimer timer;
        timer.start();
        const quint64 slow = m_fetcher->start(kSlow, 200);
        QTest::qWait(200); // well inside the database
        const quint64 quick = m_fetcher->start(serStatement(4), 200);
        QTRY_COMPARE_WITH_TIMEOUT(m_batches.size(), 1, 5000);
        QCOMPARE(m_batches[0].generation, quick);
        QCOMPARE(sers(m_batches[0]), (QList<int> { 1, 2, 3 }));
        QVERIFY(m_batches[0].error.isEmpty());
        // The time includes the 200 ms wait above. Staying under three seconds shows that the slow
        // count was broken off, since running to its end would take far longer.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // The superseded statement never hands anything on, and the later one may read on.
        m_fetcher->fetchMore(slow, 200);
        QTest::qWait(50);
        QCOMPARE(m_batches.size(), 1);
    }

    void supersededRowsAreNotHandedOn()
    {
        // Holds each statement up for 100 ms, so the five starts in the loop are superseded before
        // their rows can be handed on.
        m_fetcher->setBeforeStatement([] { QThread::msleep(100); });
        for (int below = 10; below < 15; ++below)
            m_fetcher->start(serStatement(below), 200);
        const quint64 last = m_fetcher->start(serStatement(3), 200);
        QTRY_COMPARE(m_batches.size(), 1);
        // Waits longer than the delay set above, to give a stray batch of an earlier start time to
        // show up.
        QTest::qWait(150);
        QCOMPARE(m_batches.size(), 1);
        QCOMPARE(m_batches[0].generation, last);
        QCOMPARE(sers(m_batches[0]), (QList<int> { 1, 2 }));
    }

    void failureComesAsTheFirstBatch()
    {
        // A failure comes through batchReady like rows do: one batch that is both first and last,
        // without rows and with the error text set.
        m_fetcher->start({ QStringLiteral("SELECT NO_SUCH_COLUMN FROM GOODS_TABLE"), {}, {} }, 200);
        QTRY_COMPARE(m_batches.size(), 1);
        QVERIFY(m_batches[0].first);
        QVERIFY(m_batches[0].atEnd);
        QVERIFY(m_batches[0].rows.isEmpty());
        QVERIFY(m_batches[0].error.startsWith(QStringLiteral("データベースエラー：")));
    }

    // Backup and restore need every attachment gone; the next statement attaches again.
    void detachLetsGoOfTheConnection()
    {
        const int before = attachments();
        const quint64 generation = m_fetcher->start(serStatement(), 10);
        QTRY_COMPARE(m_batches.size(), 1);
        // Measured against the count taken before the start, so the test's own connection does not
        // matter.
        QCOMPARE(attachments(), before + 1);
        m_fetcher->detach();
        // Checked at once without polling: the attachment must be gone by the time detach returns.
        QCOMPARE(attachments(), before);
        // The old generation cannot be continued after detach, so this request brings no batch;
        // only a new start does.
        m_fetcher->fetchMore(generation, 10);
        QTest::qWait(50);
        QCOMPARE(m_batches.size(), 1);
        m_fetcher->start(serStatement(3), 10);
        QTRY_COMPARE(m_batches.size(), 2);
        QCOMPARE(sers(m_batches[1]), (QList<int> { 1, 2 }));
    }
};

KESTREL_TEST(TestGoodsListFetcher)
#include "TestGoodsListFetcher.moc"
