#include "testsupport/TestRegistry.h"

#include "HeadquartersSamples.h"
#include "core/CycleConnection.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestHttpsServer.h"
#include "transmission/HeadquartersCopy.h"
#include "transmission/SendStatusPanel.h"
#include "transmission/TKstlSendDataTh.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace HeadquartersSamples;

namespace {

constexpr qint64 kBesideKey = 1001;
const QString kBesideOkBody
    = QStringLiteral(R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"%1",)"
                     R"("proceduresId":"A","version":"1","checkDate":"20240102101112",)"
                     R"("result":"OK","receiveNo":"R0000000000000000001","details":[]})");

} // namespace

// The real sender and a headquarters copy pass on one local record at the same time: the local
// database is embedded, headquarters is the test server, the tax agency a local HTTPS peer.
class TestSenderBesideCopy : public QObject {
    Q_OBJECT

private:
    TestFirebirdServer m_server;
    TestHttpsServer m_peer;
    QTemporaryDir m_logDir;
    int m_serial = 0;
    std::unique_ptr<TestDatabase> m_local;
    std::unique_ptr<TestDatabase> m_hq;
    std::unique_ptr<SendStatusPanel> m_panel;
    // The peer counts posts by send number for its whole life: each test has a number of its own.
    QString m_sendNo;

    std::unique_ptr<TKstlSendDataTh> startSender()
    {
        SendDataSettings settings;
        settings.cycle.mainPc = true;
        settings.cycle.senderId = PurchaseRecordSamples::kSender;
        settings.localDatabaseName = m_local->databaseName();
        settings.parentUser = m_local->user();
        settings.parentPassword = m_local->password();
        settings.productionUrl = m_peer.baseUrl();
        settings.caFile = m_peer.certificates().caCertificate();
        SendDataThHost host;
        host.readSettings = [settings] { return settings; };
        host.checkInternet = [] { return true; };
        host.certFileName = [this] { return m_peer.certificates().clientPem(); };
        BindSendStatusPanel(host, [this] { return m_panel.get(); });
        SendDataThOptions options;
        options.intervals.normal = 200;
        options.attemptPauseMs = 10;
        options.retryAfterMs = 2000;
        options.logFolder = m_logDir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        options.connectTimeoutSeconds = 5;
        options.timeoutSeconds = 10;
        return std::make_unique<TKstlSendDataTh>(std::move(host), options);
    }
    HeadquartersCopyResult copy(HeadquartersCopyOptions options = {})
    {
        CycleConnection local(
            QStringLiteral("TestBesideLocal"), { m_local->databaseName(), m_local->user(), {} });
        CycleConnection hq(
            QStringLiteral("TestBesideHq"), { m_hq->databaseName(), m_hq->user(), m_hq->password() });
        return HeadquartersCopy(local.database(), hq.database(), kShop12, std::move(options)).CopyToServer();
    }
    // Statements of other attachments that the engine is running now (a lock wait among them).
    int runningUpdatesOfTheRecord()
    {
        return m_local
            ->value(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                   "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                   "AND MON$SQL_TEXT STARTING WITH 'UPDATE HEADER_TABLE SET HTTP_STATUS'"))
            .toInt();
    }
    int localCount(const QString &select) { return m_local->value(select).toInt(); }
    int hqCount(const QString &select) { return m_hq->value(select).toInt(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        PrepareEmbeddedFirebirdEnv();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY2(m_peer.start(), qPrintable(m_peer.error()));
    }

    void init()
    {
        m_local = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_local->isValid(), qPrintable(m_local->error()));
        m_hq = makeHeadquarters(m_server, QStringLiteral("hq_beside_%1.gdb").arg(++m_serial));
        QVERIFY2(m_hq->isValid(), qPrintable(m_hq->error()));
        m_panel = std::make_unique<SendStatusPanel>();
        m_sendNo = QStringLiteral("2024010200000099%1").arg(m_serial);
        QVERIFY(addRecord(*m_local, kBesideKey, 2, { { QStringLiteral("SENDNO"), m_sendNo } }));
        m_peer.clearAnswers();
    }

    void cleanup()
    {
        m_local.reset();
        m_hq.reset();
    }

    // The copy pass holds the record's mark, uncommitted, while the sender stores the 201 for
    // that record: the sender waits for the mark, runs its store again, and neither side loses.
    void senderStoresAnAnswerWhileTheCopyHoldsTheMark()
    {
        m_peer.setAnswers(m_sendNo, { { 201, kBesideOkBody.arg(m_sendNo).toUtf8() } });
        std::unique_ptr<TKstlSendDataTh> sender;
        bool sawSenderWaiting = false;
        HeadquartersCopyOptions options;
        options.beforeMarkCommit = [&](qint64 key) {
            if (key != kBesideKey || sender)
                return;
            sender = startSender();
            QElapsedTimer clock;
            clock.start();
            // Until the sender's answer update waits on this mark.
            while (clock.elapsed() < 15000 && !sawSenderWaiting) {
                QTest::qWait(20);
                sawSenderWaiting = m_peer.requestCount(m_sendNo) == 1 && runningUpdatesOfTheRecord() > 0;
            }
        };
        const HeadquartersCopyResult first = copy(options);
        QVERIFY(sawSenderWaiting);
        QCOMPARE(first.records, 1);

        QTRY_COMPARE_WITH_TIMEOUT(text(*m_local, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")),
            QStringLiteral("201"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->logLines().size(), 2, 5000);
        QVERIFY2(m_panel->logLines().at(1).endsWith(QStringLiteral(" OK[201]")),
            qPrintable(m_panel->logLines().join(QLatin1Char('\n'))));
        // The answer set the mark back: the next pass copies the record with its status, and the answer.
        QCOMPARE(text(*m_local, QStringLiteral("SELECT COPY FROM HEADER_TABLE")), QStringLiteral("0"));
        const HeadquartersCopyResult second = copy();
        QCOMPARE(second.records, 1);
        QCOMPARE(second.answers, 1);
        const HeadquartersCopyResult third = copy();
        QCOMPARE(third.records + third.answers, 0);

        QTest::qWait(600); // a few more sender cycles: nothing goes out again
        sender.reset();
        QCOMPARE(m_peer.requestCount(m_sendNo), 1);
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")), 1);
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")), 1);
        QCOMPARE(text(*m_hq, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")), QStringLiteral("201"));
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")), 2);
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")), 1);
    }

    // The database refuses the answer for a while: the record is not posted again, the send log
    // says why, and the answer is stored once the database takes it.
    void answerTheDatabaseRefusesIsKeptNotPostedAgain()
    {
        QVERIFY2(m_local->exec(QStringLiteral(
                     "CREATE TABLE REFUSE_ANSWERS (X INTEGER);\n"
                     "CREATE EXCEPTION ANSWERS_REFUSED 'answers refused';\n"
                     "SET TERM ^;\n"
                     "CREATE TRIGGER REFUSE_ANSWER FOR REC_HEADER_TABLE BEFORE INSERT AS BEGIN "
                     "IF (EXISTS (SELECT 1 FROM REFUSE_ANSWERS)) THEN EXCEPTION ANSWERS_REFUSED; END^\n"
                     "SET TERM ;^\n"
                     "INSERT INTO REFUSE_ANSWERS VALUES (1);")),
            qPrintable(m_local->error()));
        m_peer.setAnswers(m_sendNo, { { 201, kBesideOkBody.arg(m_sendNo).toUtf8() } });
        std::unique_ptr<TKstlSendDataTh> sender = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(m_peer.requestCount(m_sendNo), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->logLines().size() >= 2, 5000);
        QVERIFY2(m_panel->logLines().at(1).contains(QStringLiteral("DBエラー（応答は受信済み")),
            qPrintable(m_panel->logLines().join(QLatin1Char('\n'))));
        // Well past the 30 s wait (2 s here), several cycles: no second post.
        QTest::qWait(2600);
        QCOMPARE(m_peer.requestCount(m_sendNo), 1);
        QCOMPARE(
            text(*m_local, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")), QStringLiteral("---"));

        QVERIFY(m_local->exec(QStringLiteral("DELETE FROM REFUSE_ANSWERS")));
        QTRY_COMPARE_WITH_TIMEOUT(text(*m_local, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")),
            QStringLiteral("201"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->logLines().value(1).endsWith(QStringLiteral(" OK[201]")), 5000);
        QTest::qWait(600);
        sender.reset();
        QCOMPARE(m_peer.requestCount(m_sendNo), 1);
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")), 1);
    }
};

KESTREL_TEST(TestSenderBesideCopy)
#include "TestSenderBesideCopy.moc"
