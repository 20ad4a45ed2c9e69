/*
 * Copies a small shop database to headquarters, rebuilds an empty local database from it and
 * compares the two row by row. Before each test, init() fills the shop and headquarters with fixed
 * samples, so the tests start from the same rows and differ in what they add to the local database
 * or to headquarters. rebuild() runs the code under test, while all() and generator() read the
 * state that must match or stay put. The last test goes through RebuildFromHeadquarters instead,
 * which opens the connections itself and reports failures as a kind.
 */
#include "testsupport/TestRegistry.h"

#include "HeadquartersSamples.h"
#include "core/HeadquartersKeys.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestFirebirdServer.h"
#include "transmission/HeadquartersCopy.h"
#include "transmission/HeadquartersRebuild.h"

#include <QTest>
#include <memory>

using namespace HeadquartersSamples;

// The rebuild of a local database from headquarters, which the copy filled; headquarters on the
// test server, the local databases embedded.
class TestHeadquartersRebuild : public QObject {
    Q_OBJECT

private:
    // Declared before the databases, so it is destroyed after them and the headquarters database
    // never outlives its server.
    TestFirebirdServer m_server;
    // Numbers the headquarters files, since one server holds a database for each test in the run.
    int m_serial = 0;
    std::unique_ptr<TestDatabase> m_shop; // the shop's database before it was lost
    std::unique_ptr<TestDatabase> m_hq;
    std::unique_ptr<TestDatabase> m_empty; // the local database to rebuild

    // The progress calls are flattened into one list as done, total, done, total; a null list
    // drops them. The default pointer is captured by value, so the callback must not outlive the
    // caller's list.
    HeadquartersRebuildCounts rebuild(TestDatabase &into, qint64 offset, QList<int> *progress = nullptr)
    {
        return HeadquartersRebuild(into.connection(), m_hq->connection(), offset,
            [progress](int done, int total) {
                if (progress)
                    *progress << done << total;
            })
            .run();
    }
    // Joins headers, goods lines, answers and answer codes into one list, so a single comparison
    // covers the four tables.
    QStringList all(TestDatabase &db)
    {
        return dump(db, headerDump()) + dump(db, detailDump()) + dump(db, answerDump())
            + dump(db, codeDump());
    }
    // A step of 0 reads the generator without advancing it, so checking the value does not change
    // it.
    qint64 generator(TestDatabase &db)
    {
        return db.value(QStringLiteral("SELECT GEN_ID(gen_master_ser, 0) FROM RDB$DATABASE")).toLongLong();
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void init()
    {
        m_shop = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        m_empty = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        m_hq = makeHeadquarters(m_server, QStringLiteral("hq_rebuild_%1.gdb").arg(++m_serial));
        QVERIFY(m_shop->isValid() && m_empty->isValid());
        QVERIFY2(m_hq->isValid(), qPrintable(m_hq->error()));
        // Shop 12: two records, one answered with a warning and an error; copied to headquarters.
        QVERIFY(addRecord(*m_shop, 453210000005, 2));
        QVERIFY(addRecord(*m_shop, 453210000009, 1, { { QStringLiteral("DEPARTDATE"), QVariant() } }));
        QVERIFY(addAnswer(
            *m_shop, 8, qlonglong(453210000005), { QStringLiteral("W001"), QStringLiteral("E104") }));
        const HeadquartersCopyResult copied
            = HeadquartersCopy(m_shop->connection(), m_hq->connection(), kShop12).CopyToServer();
        QCOMPARE(copied.records, 2);
        QCOMPARE(copied.answers, 1);
        // Shop 13 shares the headquarters database.
        TestDatabase other(QStringLiteral("kstl.gdb"));
        // The same MASTER_SER as a record of shop 12, but with three goods lines. Only the offset
        // given to the copy keeps the two apart at headquarters, so a rebuild that ignored the
        // range would show up in the row counts.
        QVERIFY(addRecord(other, 453210000005, 3));
        QVERIFY(addAnswer(other, 9, qlonglong(453210000005), {}));
        QCOMPARE(HeadquartersCopy(other.connection(), m_hq->connection(), 13 * HeadquartersKeys::kShopRange)
                     .CopyToServer()
                     .records,
            1);
    }

    // Runs after a failed test too, so no connection or database is carried into the next one.
    void cleanup()
    {
        m_shop.reset();
        m_empty.reset();
        m_hq.reset();
    }

    void roundTripGivesTheSameRows()
    {
        QList<int> progress;
        const HeadquartersRebuildCounts counts = rebuild(*m_empty, kShop12, &progress);
        QCOMPARE(counts.records, 2);
        QCOMPARE(counts.answers, 1);
        QCOMPARE(all(*m_empty), all(*m_shop));
        QCOMPARE(dump(*m_empty, QStringLiteral("SELECT DISTINCT COPY FROM HEADER_TABLE")),
            QStringList { QStringLiteral("1") });
        // DEPARTDATE was left NULL in the sample; it has to come back as NULL, not as a blank or a
        // default date.
        QVERIFY(
            m_empty
                ->value(QStringLiteral("SELECT DEPARTDATE FROM HEADER_TABLE WHERE MASTER_SER = 453210000009"))
                .isNull());
        QCOMPARE(dump(*m_empty, QStringLiteral("SELECT ERR_CODE FROM REC_DETAILS_TABLE ORDER BY DETAILNO")),
            (QStringList { QStringLiteral("W001"), QStringLiteral("E104") }));
        // Shop 13's record stays at headquarters only.
        QCOMPARE(m_empty->value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 3);
        // Progress starts at 0 done and ends at 3 of 3: two records plus one answer, with goods
        // lines and codes not counted.
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.mid(progress.size() - 2), (QList<int> { 3, 3 }));
        // The largest of the low parts (9) and the answer keys (8).
        QCOMPARE(counts.generator, qint64(9));
        QCOMPARE(generator(*m_empty), qint64(9));
    }

    // The samples alone call for 9. A local generator already at 500 has to stay there, or keys
    // handed out locally before the rebuild could be issued again.
    void generatorIsNeverLowered()
    {
        QVERIFY(m_empty->exec(QStringLiteral("SET GENERATOR gen_master_ser TO 500")));
        QCOMPARE(rebuild(*m_empty, kShop12).generator, qint64(500));
        QCOMPARE(generator(*m_empty), qint64(500));
    }

    // The local rows have more children than the ones from headquarters: four goods lines against
    // two, three codes against two. Overwriting by line number alone would leave the surplus
    // behind, so the old children must go as well.
    void sameKeyRecordAndAnswerAreReplaced()
    {
        QVERIFY(addRecord(
            *m_empty, 453210000005, 4, { { QStringLiteral("NAME"), QStringLiteral("OTHER NAME") } }));
        QVERIFY(addAnswer(*m_empty, 8, qlonglong(453210000005),
            { QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3") }));
        QVERIFY(addRecord(*m_empty, 777, 1)); // a local record headquarters does not know stays
        rebuild(*m_empty, kShop12);
        // The shop never had record 777, so it is taken out before the two databases are compared.
        QVERIFY(m_empty->exec(QStringLiteral("DELETE FROM DETAILS_TABLE WHERE MASTER_SER = 777;"
                                             "DELETE FROM HEADER_TABLE WHERE MASTER_SER = 777")));
        QCOMPARE(all(*m_empty), all(*m_shop));
    }

    // The failing answer belongs to shop 12 by its own key, but the record it names lies in shop
    // 13's range. The whole rebuild must then be undone, including the replacement of the local
    // record. Firebird generators are not rolled back with a transaction, so the unchanged value
    // shows that it was not raised before the failure.
    void failureAmongTheAnswersLeavesEverythingAsItWas()
    {
        QVERIFY(addRecord(
            *m_empty, 453210000005, 4, { { QStringLiteral("NAME"), QStringLiteral("OTHER NAME") } }));
        // An answer of shop 12 that points into shop 13's range.
        QVERIFY(addAnswer(*m_hq, kShop12 + 50, qlonglong(13 * HeadquartersKeys::kShopRange + 1), {}));
        const QStringList before = all(*m_empty);
        const qint64 generatorBefore = generator(*m_empty);
        QVERIFY_THROWS_EXCEPTION(AppError, rebuild(*m_empty, kShop12));
        QCOMPARE(all(*m_empty), before);
        QCOMPARE(generator(*m_empty), generatorBefore);
    }

    // The kind is passed as int, which QTest can store and print without a metatype for the enum.
    void connectionFailures_data()
    {
        QTest::addColumn<bool>("badLocal");
        QTest::addColumn<QString>("dataDbId");
        QTest::addColumn<int>("kind");
        QTest::newRow("local") << true << QStringLiteral("X")
                               << int(RebuildOutcome::Kind::LocalConnectFailed);
        QTest::newRow("headquarters")
            << false << QStringLiteral("NOSUCH") << int(RebuildOutcome::Kind::HeadquartersConnectFailed);
        QTest::newRow("data id") << false << QStringLiteral("../x") << int(RebuildOutcome::Kind::BadSettings);
    }
    void connectionFailures()
    {
        QFETCH(bool, badLocal);
        QFETCH(QString, dataDbId);
        QFETCH(int, kind);
        RebuildRequest request;
        request.hq.server = QStringLiteral("%1/%2").arg(m_server.host()).arg(m_server.port());
        request.hq.dataDbId = dataDbId;
        request.hq.shopDbId = QStringLiteral("12");
        request.hq.user = m_server.user();
        request.hq.password = m_server.password();
        // The bad path lies in a folder that does not exist, so the local database cannot be
        // opened there.
        request.local = { badLocal ? m_empty->folder() + QStringLiteral("missing/kstl.gdb") : m_empty->path(),
            QStringLiteral("SYSDBA"), {} };
        const RebuildOutcome outcome = RebuildFromHeadquarters(request, {});
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY(!outcome.error.isEmpty());
        // Read through the test's own connection: whichever step failed, the local database still
        // holds no record.
        QCOMPARE(m_empty->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
    }
};

KESTREL_TEST(TestHeadquartersRebuild)
#include "TestHeadquartersRebuild.moc"
