#include "testsupport/FreshHome.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestHttpsServer.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelDatabase.h"
#include "maintenance/CodeTableRefresh.h"
#include "sales_desk/CloseQuestions.h"
#include "tests/transmission/PurchaseRecordSamples.h"
#include "transmission/TKstlSendDataTh.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace PurchaseRecordSamples;

namespace {

constexpr int kRecords = 40;
// An outside reader is killed after this long: a waiting isql-fb does not end on SIGTERM.
constexpr int kReaderKillSeconds = 8;
// What a reader may take beyond one against a database nobody else has open. isql-fb's own start
// varies by seconds, and grows with the load, when the machine is busy (CI runs tests side by side);
// a reader waiting for a lock waits until it is killed, which the check of its end catches.
constexpr qint64 kReaderSlackMs = 3000;

const QString kOkBody
    = QStringLiteral(R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"0",)"
                     R"("proceduresId":"A","version":"1","checkDate":"20240102101112",)"
                     R"("result":"OK","receiveNo":"R0000000000000000001","details":[]})");

QString sendNo(int i)
{
    return QStringLiteral("20240301%1").arg(i, 9, 10, QLatin1Char('0'));
}

struct ReaderRun {
    bool finished = false; // ended by itself (not killed)
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray output;
};

} // namespace

// Kestrel's sender and main connections on one embedded file while another process reads it, as
// gbak, Pantrix or an administrator's tool would: every outside read answers promptly.
class TestSharedDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_master;
    TestHttpsServer m_peer;

    // isql-fb in a process of its own with this process's Firebird root and lock folder (inherited).
    ReaderRun readOutside()
    {
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), m_kstl->user());
        env.insert(QStringLiteral("ISC_PASSWORD"), m_kstl->password());
        reader.setProcessEnvironment(env);
        reader.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        reader.start(QStringLiteral("timeout"),
            { QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(kReaderKillSeconds),
                QStringLiteral("isql-fb"), QStringLiteral("-q"), m_kstl->path() });
        ReaderRun run;
        if (!reader.waitForStarted(5000))
            return run;
        // Record versions: a row the sender is updating reads as last committed, not as a conflict;
        // page locks are waited for whatever the transaction says, and those are what must not hang.
        reader.write("SET TRANSACTION READ ONLY READ COMMITTED RECORD_VERSION NO WAIT;\n"
                     "SELECT COUNT(*) FROM HEADER_TABLE;\n"
                     "SELECT COUNT(*) FROM MON$ATTACHMENTS;\n"
                     "COMMIT;\n");
        reader.closeWriteChannel();
        // The sender's steps run on this thread: keep serving them while the reader works.
        while (reader.state() != QProcess::NotRunning && timer.elapsed() < (kReaderKillSeconds + 5) * 1000)
            QTest::qWait(5);
        if (reader.state() != QProcess::NotRunning)
            return run;
        run.elapsedMs = timer.elapsed();
        run.exitCode = reader.exitCode();
        run.finished = reader.exitStatus() == QProcess::NormalExit && reader.exitCode() != 137;
        run.output = reader.readAll();
        return run;
    }

    // The engine's lock owners of this process on the file, as fb_lock_print shows them: one for
    // each attachment, whose locks stay with it for as long as it lives.
    static int lockOwnersOfThisProcess(const QString &path)
    {
        QProcess print;
        print.start(QStringLiteral("timeout"),
            { QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(kReaderKillSeconds),
                QStringLiteral("fb_lock_print"), QStringLiteral("-o"), QStringLiteral("-d"), path });
        if (!print.waitForFinished((kReaderKillSeconds + 5) * 1000))
            return -1;
        const QRegularExpression owner(
            QStringLiteral("Process id:\\s+%1 ").arg(QCoreApplication::applicationPid()));
        return int(QString::fromLatin1(print.readAllStandardOutput()).count(owner));
    }

    int sentCount()
    {
        const int count
            = m_kstl->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE HTTP_STATUS = '201'"))
                  .toInt();
        m_kstl->connection().close(); // this test's own helper holds nothing between its reads either
        return count;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<FreshHome>();
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_kstl->isValid(), qPrintable(m_kstl->error()));
        m_master = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"),
            QStringLiteral("INSERT INTO UPDATE_TABLE (update_name, update_date) "
                           "VALUES ('code_update_date', '2024-04-01');"
                           "INSERT INTO SHIP_TABLE VALUES ('DP01', 'ダイヤモンド・プリンセス')"));
        QVERIFY2(m_master->isValid(), qPrintable(m_master->error()));
        m_master->connection().close();
        QVERIFY2(m_peer.start(), qPrintable(m_peer.error()));
        m_peer.setDefaultAnswers({ { 201, kOkBody.toUtf8() } });
        for (int i = 1; i <= kRecords; ++i) {
            QVariantMap header = baseHeader();
            header.insert(QStringLiteral("MASTER_SER"), qlonglong(i));
            header.insert(QStringLiteral("SENDNO"), sendNo(i));
            QVERIFY2(m_kstl->insert(QStringLiteral("HEADER_TABLE"), header), qPrintable(m_kstl->error()));
            QVariantMap detail = baseDetail(1);
            detail.insert(QStringLiteral("DETAILS_SER"), qlonglong(5000 + i));
            detail.insert(QStringLiteral("MASTER_SER"), qlonglong(i));
            detail.insert(QStringLiteral("SENDNO"), sendNo(i));
            QVERIFY2(m_kstl->insert(QStringLiteral("DETAILS_TABLE"), detail), qPrintable(m_kstl->error()));
        }
        m_kstl->connection().close();
    }
    void cleanupTestCase()
    {
        m_kstl.reset();
        m_master.reset();
        m_home.reset();
    }

    void outsideReadersAnswerWhileTheSenderPostsAndStores()
    {
        const ReaderRun alone = readOutside();
        QVERIFY2(alone.finished && alone.exitCode == 0, alone.output.constData());
        QVERIFY2(alone.output.contains(QByteArray::number(kRecords)), alone.output.constData());

        KestrelDatabase database;
        DatabaseConnectionSettings connection;
        connection.mode = DbMode::MainPc;
        connection.localFolder = m_kstl->folder();
        connection.parentUser = m_kstl->user();
        connection.parentPassword = m_kstl->password();
        const ConnectOutcome connected = database.connectAll(connection, false);
        QVERIFY2(connected.connected, qPrintable(connected.message));

        SendDataSettings settings;
        settings.cycle.mainPc = true;
        settings.cycle.senderId = kSender;
        settings.localDatabaseName = m_kstl->databaseName();
        settings.parentUser = m_kstl->user();
        settings.parentPassword = m_kstl->password();
        settings.productionUrl = m_peer.baseUrl();
        settings.caFile = m_peer.certificates().caCertificate();
        SendDataThHost host;
        host.readSettings = [&] { return settings; };
        host.checkInternet = [] { return true; };
        host.certFileName = [this] { return m_peer.certificates().clientPem(); };
        // Each time the sender starts to wait after a post, while it waits for this call: what
        // Kestrel's process holds then, and how soon an outside reader answers.
        int postsSeen = 0;
        QList<int> idleOwners;
        QList<ReaderRun> idleReads;
        host.startCountdown = [&](int) {
            if (m_peer.requestCount() == postsSeen || idleReads.size() >= 3)
                return;
            postsSeen = m_peer.requestCount();
            idleOwners << lockOwnersOfThisProcess(m_kstl->path());
            idleReads << readOutside();
        };
        SendDataThOptions options;
        options.intervals.normal = 150;
        options.intervals.loadReduction = 150;
        options.intervals.failure = 150;
        options.attemptPauseMs = 5;
        options.logFolder = m_home->path();
        options.connectTimeoutSeconds = 5;
        options.timeoutSeconds = 10;
        auto sender = std::make_unique<TKstlSendDataTh>(host, options);

        // Reads from outside, again and again, with the main window's own work in between, until
        // every record is stored as sent and a little after (the sender then idles between cycles).
        const MasterDatabaseAccount master { m_master->databaseName(), m_master->user(),
            m_master->password() };
        QElapsedTimer total;
        total.start();
        int reads = 0;
        int readsAfterAll = 0;
        qint64 slowest = 0;
        while (readsAfterAll < 3 && total.elapsed() < 40000) {
            const ReaderRun run = readOutside();
            ++reads;
            QVERIFY2(run.finished,
                qPrintable(QStringLiteral("outside reader %1 was killed after %2 ms")
                               .arg(reads)
                               .arg(run.elapsedMs)));
            QVERIFY2(run.exitCode == 0, run.output.constData());
            slowest = qMax(slowest, run.elapsedMs);

            QVERIFY(CloseQuestions::countRecent(
                database.database(KestrelDatabase::Connection::Local1), QDateTime::currentDateTime())
                        .has_value());
            if (reads % 3 == 0) {
                CodeTableRefresh refresh(KestrelDatabase::kLocal1, master);
                QCOMPARE(refresh.run(), CodeTableRefresh::Outcome::Refreshed);
            }
            if (sentCount() == kRecords)
                ++readsAfterAll;
        }
        qInfo("%d outside reads, slowest %lld ms (alone %lld ms)", reads, slowest, alone.elapsedMs);
        QCOMPARE(sentCount(), kRecords);
        QVERIFY(m_peer.requestCount() >= kRecords);

        // Between cycles only the main window's one connection is attached.
        QCOMPARE(idleOwners, QList<int>(idleReads.size(), 1));
        QCOMPARE(idleReads.size(), 3);
        for (const ReaderRun &run : idleReads) {
            QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
            QVERIFY2(run.elapsedMs <= 2 * alone.elapsedMs + kReaderSlackMs,
                qPrintable(QStringLiteral("a reader beside the idle sender took %1 ms, alone %2 ms")
                               .arg(run.elapsedMs)
                               .arg(alone.elapsedMs)));
        }

        sender->FinishThreadExecution();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 15000);
        sender.reset();
    }
};

KESTREL_TEST(TestSharedDatabase)
#include "TestSharedDatabase.moc"
