/*
 * Runs the copy thread against two real databases and checks what arrives at headquarters and how
 * the local COPY mark changes. Each test, and each data row, gets a fresh local database and a
 * headquarters database of its own, reached through a server alias. The thread reads its settings
 * through a callback into the fixture and starts on construction, so the settings must be complete
 * before startThread(). The thread is a local variable of the test, so it is gone before cleanup()
 * drops the databases.
 */
#include "testsupport/TestRegistry.h"

#include "HeadquartersSamples.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestFirebirdServer.h"
#include "transmission/TkstlDBTransTh.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

using namespace HeadquartersSamples;

namespace {

// One alias per run of init(): three plain tests and five data rows use up all eight. Adding a
// test or a row means raising this number, or the check in init() fails.
constexpr int kDatabases = 8;

} // namespace

// The copy thread in short cycles, from an embedded local database to the test server standing in
// for headquarters, which knows its databases by the alias "KSTL_<id>".
class TestTkstlDBTransTh : public QObject {
    Q_OBJECT

private:
    TestFirebirdServer m_server;
    int m_serial = 0;
    std::unique_ptr<TestDatabase> m_local;
    std::unique_ptr<TestDatabase> m_hq;
    DBTransSettings m_settings;

    // The short default interval lets several cycles pass quickly. The callback captures the
    // fixture, which therefore must outlive the thread.
    std::unique_ptr<TkstlDBTransTh> startThread(int intervalMs = 30)
    {
        DBTransThHost host;
        host.readSettings = [this] { return m_settings; };
        DBTransThOptions options;
        options.intervalMs = intervalMs;
        return std::make_unique<TkstlDBTransTh>(std::move(host), options);
    }
    // Reads "0" while the record still waits to be copied and "1" once headquarters has it.
    QString mark(qint64 key)
    {
        return text(*m_local, QStringLiteral("SELECT COPY FROM HEADER_TABLE WHERE MASTER_SER = ?"),
            { qlonglong(key) });
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        // The aliases are registered before the server starts; the database files behind them are
        // made later, one in each init().
        for (int i = 1; i <= kDatabases; ++i)
            QVERIFY(
                m_server.addAlias(QStringLiteral("KSTL_T%1").arg(i), QStringLiteral("hq_t%1.gdb").arg(i)));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void init()
    {
        QVERIFY(m_serial < kDatabases);
        m_local = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_local->isValid(), qPrintable(m_local->error()));
        // The serial ties the names together: 1 gives the id "T1", the alias "KSTL_T1" and the
        // file "hq_t1.gdb".
        const QString id = QStringLiteral("T%1").arg(++m_serial);
        m_hq = makeHeadquarters(m_server, QStringLiteral("hq_t%1.gdb").arg(m_serial));
        QVERIFY2(m_hq->isValid(), qPrintable(m_hq->error()));
        m_settings = {};
        m_settings.hq.mainPc = true;
        m_settings.hq.server = QStringLiteral("%1/%2").arg(m_server.host()).arg(m_server.port());
        m_settings.hq.dataDbId = id;
        m_settings.hq.shopDbId = QStringLiteral("12");
        m_settings.hq.user = m_server.user();
        m_settings.hq.password = m_server.password();
        m_settings.local = { m_local->databaseName(), m_local->user(), m_local->password() };
        QVERIFY(addRecord(*m_local, 453210000005, 2));
    }

    void cleanup()
    {
        m_local.reset();
        m_hq.reset();
    }

    void copiesInItsCycles()
    {
        std::unique_ptr<TkstlDBTransTh> thread = startThread();
        QCOMPARE(thread->objectName(), QStringLiteral("Kestrel_DBTrans"));
        // The mark is awaited first, so the details counted next belong to a finished copy.
        QTRY_COMPARE_WITH_TIMEOUT(mark(453210000005), QStringLiteral("1"), 10000);
        // The key at headquarters carries the shop id in front: 12 times 10^13 plus 453210000005
        // is 120453210000005.
        QCOMPARE(m_hq->value(QStringLiteral(
                                 "SELECT COUNT(*) FROM DETAILS_TABLE WHERE MASTER_SER = 120453210000005"))
                     .toInt(),
            2);
        // A record saved later goes in a later cycle.
        QVERIFY(addRecord(*m_local, 453210000006, 1));
        QTRY_COMPARE_WITH_TIMEOUT(mark(453210000006), QStringLiteral("1"), 10000);
        QVERIFY2(thread->lastError().isEmpty(), qPrintable(thread->lastError()));
    }

    void copiesNothing_data()
    {
        QTest::addColumn<QString>("shopDbId");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("mainPc");
        QTest::newRow("no shop id") << QString() << false << true;
        QTest::newRow("shop id with a letter") << QStringLiteral("12a") << false << true;
        // With the key layout used above, 922338 times 10^13 is 9223380000000000000, beyond the
        // signed 64-bit limit of 9223372036854775807.
        QTest::newRow("shop id too large") << QStringLiteral("922338") << false << true;
        QTest::newRow("settings window shown") << QStringLiteral("12") << true << true;
        QTest::newRow("other PC") << QStringLiteral("12") << false << false;
    }
    void copiesNothing()
    {
        QFETCH(QString, shopDbId);
        QFETCH(bool, windowShown);
        QFETCH(bool, mainPc);
        m_settings.hq.shopDbId = shopDbId;
        m_settings.settingsWindowShown = windowShown;
        m_settings.hq.mainPc = mainPc;
        std::unique_ptr<TkstlDBTransTh> thread = startThread();
        // Cycles keep counting while nothing is copied, so four of them with no pass show that the
        // thread ran and declined, not that it had yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(thread->cycles() >= 4, 10000);
        QCOMPARE(thread->passes(), 0);
        QCOMPARE(mark(453210000005), QStringLiteral("0"));
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
    }

    void unreachableHeadquartersIdles()
    {
        // Points at port 1 of the local machine, where no database server is expected, so
        // connecting fails. The thread must record an error, leave the mark at "0" and go on to
        // further cycles.
        m_settings.hq.server = QStringLiteral("127.0.0.1/1");
        std::unique_ptr<TkstlDBTransTh> thread = startThread();
        QTRY_VERIFY_WITH_TIMEOUT(thread->cycles() >= 2, 10000);
        QCOMPARE(thread->passes(), 0);
        QVERIFY(!thread->lastError().isEmpty());
        QCOMPARE(mark(453210000005), QStringLiteral("0"));
    }

    void stopDuringTheWaitEndsAtOnce()
    {
        std::unique_ptr<TkstlDBTransTh> thread = startThread(10000);
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        thread->FinishThreadExecution();
        // A blocking wait is enough here, unlike in the sender's tests, because this thread needs
        // no event loop on the test's side to finish.
        QVERIFY(thread->wait(500));
        QVERIFY(timer.elapsed() < 500);
        // The interval comes before the first cycle, so a stop after 50 ms of 10 s finds none
        // begun.
        QCOMPARE(thread->cycles(), 0);
    }
};

KESTREL_TEST(TestTkstlDBTransTh)
#include "TestTkstlDBTransTh.moc"
