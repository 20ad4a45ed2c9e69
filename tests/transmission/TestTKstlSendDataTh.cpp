/*
 * Drives the sending thread end to end: rows go into an embedded database, a local HTTPS peer
 * plays scripted answers, and the tests compare the peer's requests with the stored status, the
 * panel's lines and the log file. The sender reaches the fixture through callbacks, so a test can
 * change settings, connection state or certificate path while it runs. Records and answers have to
 * be in place before startSender(), because the thread works from construction on. Its steps run
 * on the test's own thread, so waiting must keep the event loop turning, and stopAndWait() ends
 * the thread before the fixture is reset for the next test.
 */
#include "testsupport/TestRegistry.h"

#include "PurchaseRecordSamples.h"
#include "core/PurchaseRecordStore.h"
#include "shared/AppMessageDlg.h"
#include "shared/ScriptedMessageAnswers.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestHttpsServer.h"
#include "transmission/SendStatusPanel.h"
#include "transmission/TKstlSendDataTh.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace PurchaseRecordSamples;

namespace {

// The send number is the one part that varies. The word receiveNo in it is what the twelve-record
// test searches the log for, to prove that reply bodies are not written there.
const QString kOkBody
    = QStringLiteral(R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"%1",)"
                     R"("proceduresId":"A","version":"1","checkDate":"20240102101112",)"
                     R"("result":"OK","receiveNo":"R0000000000000000001","details":[]})");

// The peer counts requests per send number for its whole life: each test has numbers of its own.
int g_sendNoBase = 0;

// Pads the number to nine digits behind a fixed date. In the first test the base is 100, so
// sendNo(1) is 20240102000000101.
QString sendNo(int i)
{
    return QStringLiteral("20240102%1").arg(g_sendNoBase + i, 9, 10, QLatin1Char('0'));
}

// Waits in an event loop (the worker's steps run on this thread) until the thread ends.
bool stopAndWait(TKstlSendDataTh &thread, int timeoutMs, qint64 *elapsedMs = nullptr)
{
    // The clock starts before the stop request, so the reported time includes whatever the request
    // itself takes.
    QElapsedTimer timer;
    timer.start();
    thread.FinishThreadExecution();
    // QThread::wait() would block the loop that the worker's steps need, and the thread could then
    // never finish; short event-loop waits let a pending step complete.
    while (!thread.isFinished() && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    // Written on a timeout too, so the caller sees how long was spent in either case.
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return thread.isFinished();
}

} // namespace

// The sender against a local HTTPS peer that checks the client certificate, on a fresh embedded
// database, with intervals of a fraction of a second.
class TestTKstlSendDataTh : public QObject {
    Q_OBJECT

private:
    // One database serves the whole class. init() empties its tables instead of creating a new
    // file for each test.
    std::unique_ptr<TestDatabase> m_db;
    TestHttpsServer m_server;
    QTemporaryDir m_logDir;
    // Replaced in init(). The host hands out the current pointer through a callback, so a sender
    // must have ended before the next panel takes its place.
    std::unique_ptr<SendStatusPanel> m_panel;
    // Copied out whenever the sender asks for its settings, so a change made by a test takes
    // effect at the sender's next read.
    SendDataSettings m_settings;
    bool m_online = true;
    QString m_certFile;
    // Counts the sender's reads of the settings; the tests take one read as one cycle.
    int m_cycles = 0;
    int m_listRefreshes = 0;
    QList<bool> m_offline;
    QList<int> m_trayIndexes;

    // The three intervals differ, so SendTimeInterval() alone tells which one the sender chose.
    // The retry wait of 2 s is longer than several normal cycles, which lets a test see other
    // records go out while a failed one waits.
    SendDataThOptions options() const
    {
        SendDataThOptions o;
        o.intervals.normal = 300;
        o.intervals.loadReduction = 1500;
        o.intervals.failure = 2500;
        o.attemptPauseMs = 10;
        o.retryAfterMs = 2000;
        // The folder is named after the running test, so this has to be called from within a test
        // function.
        o.logFolder = logFolder();
        o.connectTimeoutSeconds = 5;
        o.timeoutSeconds = 10;
        return o;
    }
    // The callbacks capture the fixture, so it must outlive the sender. The tests keep the sender
    // in a local variable, which is destroyed first.
    SendDataThHost host()
    {
        SendDataThHost h;
        h.readSettings = [this] {
            ++m_cycles;
            return m_settings;
        };
        h.checkInternet = [this] { return m_online; };
        h.showOffline = [this](bool offline) { m_offline << offline; };
        h.certFileName = [this] { return m_certFile; };
        BindSendStatusPanel(h, [this] { return m_panel.get(); });
        // Goes through the application's message dialog, so a test that provokes a warning needs a
        // ScriptedMessageAnswers in place before the sender starts.
        h.warn = [](const QString &text) { AppMessageDlg(text, MsgKind::Warning, MsgButton::OK); };
        h.setTrayIconIndex = [this](int index) { m_trayIndexes << index; };
        h.refreshResultList = [this] { ++m_listRefreshes; };
        return h;
    }
    std::unique_ptr<TKstlSendDataTh> startSender(SendDataThOptions o)
    {
        return std::make_unique<TKstlSendDataTh>(host(), std::move(o));
    }
    std::unique_ptr<TKstlSendDataTh> startSender() { return startSender(options()); }

    // Record i gets master key 1000 + i, detail key 5000 + i and send number sendNo(i), and the
    // query helpers below rebuild the master key the same way. addRecords(2) gives masters 1001
    // and 1002 with details 5001 and 5002.
    void addRecords(int count, int first = 1)
    {
        for (int i = first; i < first + count; ++i) {
            QVariantMap header = baseHeader();
            header.insert(QStringLiteral("MASTER_SER"), qlonglong(1000 + i));
            header.insert(QStringLiteral("SENDNO"), sendNo(i));
            // A failed check here returns from this helper only. The test is marked as failed, but
            // its own code carries on.
            QVERIFY2(m_db->insert(QStringLiteral("HEADER_TABLE"), header), qPrintable(m_db->error()));
            QVariantMap detail = baseDetail(1);
            detail.insert(QStringLiteral("DETAILS_SER"), qlonglong(5000 + i));
            detail.insert(QStringLiteral("MASTER_SER"), qlonglong(1000 + i));
            detail.insert(QStringLiteral("SENDNO"), sendNo(i));
            QVERIFY2(m_db->insert(QStringLiteral("DETAILS_TABLE"), detail), qPrintable(m_db->error()));
        }
    }
    QString status(int i) const
    {
        // Trimmed so that a value padded to the column's width still compares equal to the bare
        // code.
        return m_db
            ->value(QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE WHERE MASTER_SER = ?"),
                { qlonglong(1000 + i) })
            .toString()
            .trimmed();
    }
    int answerCount(int i) const
    {
        // Counts the stored answers that refer to the record. It can exceed one, since content
        // that was modified during a post is posted and answered again.
        return m_db
            ->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = ?"),
                { qlonglong(1000 + i) })
            .toInt();
    }
    QString copyOf(int i) const
    {
        return m_db
            ->value(
                QStringLiteral("SELECT COPY FROM HEADER_TABLE WHERE MASTER_SER = ?"), { qlonglong(1000 + i) })
            .toString()
            .trimmed();
    }
    int countWithStatus(const QString &value) const
    {
        return m_db
            ->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE HTTP_STATUS = ?"), { value })
            .toInt();
    }
    // A log of each test's own.
    QString logFolder() const
    {
        // Gives names such as "pausesPostNothing-other_PC". A test without data rows has no tag,
        // so its name ends with the hyphen.
        return m_logDir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }
    QByteArray httpLog() const
    {
        QFile file(logFolder() + QStringLiteral("/http.log"));
        // A file that can't be opened reads as empty, so a check that some text is absent proves
        // something only beside a check that expected lines are present.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void answerAllWith(int status)
    {
        // The reply body carries sendNo(0), which no record uses because records start at 1. The
        // twelve-record test still expects its rows to become 201, so marking does not depend on
        // the number in the reply. Statuses other than 201 and 470 get an empty body.
        m_server.setDefaultAnswers(
            { { status, status == 201 || status == 470 ? kOkBody.arg(sendNo(0)).toUtf8() : QByteArray() } });
    }

private slots:
    // The database and the peer are started once for all tests; init() restores what a single test
    // may change.
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        // Leaves room for records 1 to 99 in each test or data row before its numbers would meet
        // those of the next.
        g_sendNoBase += 100;
        QVERIFY2(m_db->exec(QStringLiteral("DELETE FROM REC_DETAILS_TABLE; DELETE FROM REC_HEADER_TABLE; "
                                           "DELETE FROM DETAILS_TABLE; DELETE FROM HEADER_TABLE")),
            qPrintable(m_db->error()));
        // Clears the scripted answers but not the peer's request count, which is why tests
        // remember the count before they start a sender.
        m_server.clearAnswers();
        answerAllWith(201);
        m_panel = std::make_unique<SendStatusPanel>();
        // Starts from default settings, so a pause set by an earlier test cannot leak into this
        // one.
        m_settings = {};
        m_settings.cycle.mainPc = true;
        m_settings.cycle.senderId = kSender;
        m_settings.localDatabaseName = m_db->databaseName();
        m_settings.parentUser = m_db->user();
        m_settings.parentPassword = m_db->password();
        // Both addresses lead to the same peer, so the posts arrive there whichever one the sender
        // picks.
        m_settings.productionUrl = m_server.baseUrl();
        m_settings.testUrl = m_server.baseUrl();
        m_settings.caFile = m_server.certificates().caCertificate();
        m_online = true;
        m_certFile = m_server.certificates().clientPem();
        m_cycles = 0;
        m_listRefreshes = 0;
        m_offline.clear();
        m_trayIndexes.clear();
    }

    // One cycle sends at most ten records. With twelve waiting, the sender stops after ten and
    // takes the load-reduction interval; the next cycle sends the remaining two and returns to the
    // normal interval.
    void twelveRecordsGiveTenPostsThenTheRest()
    {
        addRecords(12);
        const int before = m_server.requestCount();
        auto sender = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount() - before, 10, 15000);
        // The peer counts a request before its answer has been handled, so the test waits for the
        // new interval before it looks at the label and the stored statuses.
        QTRY_COMPARE_WITH_TIMEOUT(sender->SendTimeInterval(), 1500, 5000);
        QCOMPARE(m_panel->ErrorLabel()->text(),
            QStringLiteral("国税庁サーバー負荷低減　送信間隔をあけます（3分）"));
        QVERIFY(!m_panel->ErrorLabel()->isHidden());
        QCOMPARE(countWithStatus(QStringLiteral("201")), 10);
        // 900 ms is well past the normal 300 ms but short of the 1500 ms now in force, so a sender
        // that had kept the normal interval would show up here as an eleventh post.
        QTest::qWait(900); // within the longer wait nothing more goes out
        QCOMPARE(m_server.requestCount() - before, 10);

        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount() - before, 12, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(countWithStatus(QStringLiteral("201")), 12, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sender->SendTimeInterval(), 300, 5000);
        QTRY_VERIFY(m_panel->ErrorLabel()->isHidden());
        QVERIFY(stopAndWait(*sender, 5000));

        // Two lines per result, newest on top; every client certificate was the shop's.
        const QStringList lines = m_panel->logLines();
        // Twelve results at two lines each.
        QCOMPARE(lines.size(), 24);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("送信番号:")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(" OK[201]")));
        QVERIFY(lines.at(1).startsWith(QLatin1Char(' ')));
        // The second line of a result is a space, a 19-character date and time, then a space and
        // the result text; mid(1, 19) cuts out the time.
        QCOMPARE(
            QDateTime::fromString(lines.at(1).mid(1, 19), QStringLiteral("yyyy/MM/dd HH:mm:ss")).isValid(),
            true);
        // The peer keeps requests from earlier tests as well, so the first ones up to the
        // remembered count are skipped.
        for (const TestHttpsServer::Request &request : m_server.requests().mid(before))
            QCOMPARE(request.clientSubject, TestCertificates::clientCommonName());

        const QByteArray log = httpLog();
        // A count of exactly one catches a line that is missing as well as one written twice.
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(log.count(QByteArray("OK[201]send_num:") + sendNo(i).toUtf8()), 1);
        QVERIFY(!log.contains("TARO YAMADA")); // no request body
        QVERIFY(!log.contains("receiveNo")); // no reply body
        QVERIFY(log.contains("[https]"));
        QVERIFY(m_trayIndexes.contains(1));
        QCOMPARE(m_trayIndexes.constLast(), 0);
    }

    // A 503 ends the cycle at the first record, so two waiting records give a single post, and the
    // failure interval replaces the normal one.
    void serviceFailureBacksOffFiveMinutes()
    {
        addRecords(2);
        answerAllWith(503);
        const int before = m_server.requestCount();
        auto sender = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount() - before, 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sender->SendTimeInterval(), 2500, 5000);
        QCOMPARE(m_panel->ErrorLabel()->text(),
            QStringLiteral("国税庁サーバー障害発生　送信間隔をあけます（5分）"));
        QVERIFY(!m_panel->ErrorLabel()->isHidden());
        QCOMPARE(status(1), QStringLiteral("503"));
        // Split at spaces, the line gives an empty part, the date, the time and then the text, so
        // everything from part 3 on is the result.
        QCOMPARE(m_panel->logLines().value(1).section(QLatin1Char(' '), 3), QStringLiteral("通信障害[503]"));

        // A pause that follows keeps the long interval.
        m_settings.cycle.sendPauseChecked = true;
        // The sender is still inside its 2500 ms failure wait here, so neither a post nor the
        // pause message is due yet.
        QTest::qWait(1500);
        QCOMPARE(m_server.requestCount() - before, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->logLines().value(0), QStringLiteral("送信停止設定"), 5000);
        QCOMPARE(sender->SendTimeInterval(), 2500);
        // The countdown bar has to span the interval in force, not the normal 300 ms.
        QCOMPARE(m_panel->SendCounterProgressBar()->maximum(), 2500);
        m_settings.cycle.sendPauseChecked = false;
        answerAllWith(201);
        // Both records reach 201, which also shows that a record marked 503 is picked up again.
        QTRY_COMPARE_WITH_TIMEOUT(countWithStatus(QStringLiteral("201")), 2, 15000);
        QVERIFY(stopAndWait(*sender, 5000));
    }

    // The first column selects how record 1 is made to fail, the second is the text its log line
    // must end with. For a 400 that text is "---", although the row itself stores 400.
    void failingRecordWaitsWhileTheNextIsSent_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("resultText");
        QTest::newRow("answered 400") << QStringLiteral("400") << QStringLiteral("---");
        QTest::newRow("other sender id")
            << QStringLiteral("sender") << QStringLiteral("エラー（送信者識別符号:登録時と相違）");
    }
    void failingRecordWaitsWhileTheNextIsSent()
    {
        QFETCH(QString, failure);
        QFETCH(QString, resultText);
        addRecords(2);
        if (failure == QLatin1String("400")) {
            // Answers for a number are used up in order: the first post gets 400 and the retry
            // gets 201.
            m_server.setAnswers(sendNo(1), { { 400, {} }, { 201, kOkBody.arg(sendNo(1)).toUtf8() } });
        } else if (failure == QLatin1String("sender")) {
            // The sender id in the settings no longer matches this row, so the record is refused
            // before anything is sent. That is why the peer must have seen no request for it.
            QVERIFY(m_db->exec(QStringLiteral(
                "UPDATE HEADER_TABLE SET SENDERID = '999999999999999999999' WHERE MASTER_SER = 1001")));
        }
        SendDataThOptions o = options();
        o.intervals.normal = 1000; // long enough to tell one cycle from the next
        QElapsedTimer clock;
        // Started before the sender, so it also covers the first interval; the later comparison
        // with the retry wait is a lower bound.
        clock.start();
        auto sender = startSender(o);
        QTRY_COMPARE_WITH_TIMEOUT(status(2), QStringLiteral("201"), 10000);
        // The row's status can change before its lines are shown, so the test waits for the two
        // lines of both records.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->logLines().size() >= 4, 5000);
        QCOMPARE(m_cycles, 1); // the same cycle went on with the next record
        const QStringList lines = m_panel->logLines();
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(2), QStringLiteral("送信番号:") + sendNo(1));
        QVERIFY2(lines.at(3).endsWith(QLatin1Char(' ') + resultText), qPrintable(lines.at(3)));
        QCOMPARE(lines.at(0), QStringLiteral("送信番号:") + sendNo(2));

        if (failure == QLatin1String("sender")) {
            QCOMPARE(m_server.requestCount(sendNo(1)), 0);
            QCOMPARE(status(1), QStringLiteral("---")); // nothing changed on the record
            // It is tried again once its wait is over, and fails again the same way.
            QTRY_COMPARE_WITH_TIMEOUT(
                m_panel->logLines().count(QStringLiteral("送信番号:") + sendNo(1)), 2, 10000);
            QVERIFY(clock.elapsed() >= o.retryAfterMs);
        } else if (failure == QLatin1String("400")) {
            QCOMPARE(m_server.requestCount(sendNo(1)), 1);
            QCOMPARE(status(1), QStringLiteral("400"));
            QTRY_COMPARE_WITH_TIMEOUT(status(1), QStringLiteral("201"), 10000);
            QVERIFY(clock.elapsed() >= o.retryAfterMs);
        }
        QVERIFY(stopAndWait(*sender, 5000));
    }

    // A record whose post fails before any answer ends the cycle, but waits its 30 s like any other
    // failing record, so the next cycle sends the record after it.
    void unansweredPostWaitsWhileTheNextIsSent()
    {
        addRecords(2);
        // The first answer is held for 4 s while the sender gives up after 1 s, so the post ends
        // without a status. The second answer serves the retry.
        m_server.setAnswers(sendNo(1),
            { { 201, kOkBody.arg(sendNo(1)).toUtf8(), false, 4000 },
                { 201, kOkBody.arg(sendNo(1)).toUtf8() } });
        SendDataThOptions o = options();
        o.timeoutSeconds = 1;
        auto sender = startSender(o);
        QTRY_COMPARE_WITH_TIMEOUT(status(2), QStringLiteral("201"), 15000);
        // Record 1 has no status yet when record 2 is done, so it did not block the queue.
        QCOMPARE(status(1), QStringLiteral("---"));
        QVERIFY(m_cycles >= 2); // the failure ended its cycle
        QTRY_COMPARE_WITH_TIMEOUT(status(1), QStringLiteral("201"), 15000);
        QVERIFY(stopAndWait(*sender, 5000));
    }

    // The peer reads the post and closes without an answer: one post, "no status" shown, and the
    // record goes again only after its wait.
    void postWithoutAnswerWaitsForTheRetry()
    {
        addRecords(1);
        // The flag in the first answer makes the peer close the connection after reading the post.
        m_server.setAnswers(sendNo(1), { { 0, {}, true }, { 201, kOkBody.arg(sendNo(1)).toUtf8() } });
        const SendDataThOptions o = options();
        auto sender = startSender(o);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(sendNo(1)), 1, 10000);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->logLines().size() >= 2, 5000);
        QVERIFY2(m_panel->logLines().at(1).endsWith(QStringLiteral(" 接続エラー[000]")),
            qPrintable(m_panel->logLines().join(QLatin1Char('\n'))));
        QCOMPARE(status(1), QStringLiteral("---"));
        // The time of the post is stored even though no status came back and the row still says
        // "---". The table holds one row, so no key is needed.
        QVERIFY(!m_db->value(QStringLiteral("SELECT HTTP_TIMESTAMP FROM HEADER_TABLE")).isNull());
        // The dropped connection must not lead to an immediate second post, which could deliver
        // the same record twice.
        QCOMPARE(m_server.requestCount(sendNo(1)), 1);

        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(sendNo(1)), 2, 10000);
        // The clock starts when polling notices the first request, a little after the post itself,
        // so 300 ms of tolerance is taken off the wait.
        QVERIFY2(clock.elapsed() >= o.retryAfterMs - 300, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(status(1), QStringLiteral("201"), 5000);
        QVERIFY(stopAndWait(*sender, 5000));
        QCOMPARE(m_server.requestCount(sendNo(1)), 2);
    }

    // The peer holds its answer while the record is saved again on another connection.
    void savedAgainDuringThePost_data()
    {
        QTest::addColumn<QString>("statusBefore"); // "---" a new record, "R--" a modified one
        QTest::addColumn<bool>("newContent"); // a modification stored; else the headquarters copy's mark
        QTest::newRow("new record modified") << QStringLiteral("---") << true;
        QTest::newRow("modified record modified again") << QStringLiteral("R--") << true;
        QTest::newRow("copied to the headquarters") << QStringLiteral("---") << false;
    }
    void savedAgainDuringThePost()
    {
        QFETCH(QString, statusBefore);
        QFETCH(bool, newContent);
        addRecords(1);
        QVERIFY(m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '%1'").arg(statusBefore)));
        const QByteArray body = kOkBody.arg(sendNo(1)).toUtf8();
        // The first hold of 1500 ms leaves time to save the record while its post is open. The
        // second hold of 800 ms keeps the follow-up post unanswered long enough to observe the
        // "R--" state in between.
        m_server.setAnswers(sendNo(1), { { 201, body, false, 1500 }, { 201, body, false, 800 } });
        const int before = m_server.requestCount();
        auto sender = startSender();
        // Once the peer has the request, the sender has already read the old content, so the save
        // below falls between post and answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(sendNo(1)), 1, 10000);
        if (newContent) {
            PurchaseRecordStore store(m_db->connection().connectionName(), DbMode::MainPc);
            std::optional<PurchaseRecord> record = store.read(1001);
            QVERIFY(record);
            record->header.insert(QStringLiteral("RECEIPTNO"), QStringLiteral("R-777"));
            store.storeModified(*record);
        } else {
            QVERIFY(m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET COPY = '1'")));
        }

        // The first answer is stored either way; it marks the record only when it answers what is stored.
        QTRY_COMPARE_WITH_TIMEOUT(answerCount(1), 1, 10000);
        // Setting the copy mark leaves the content as it was posted, so the answer still applies:
        // the row becomes 201, and the mark goes back to 0 because the copy lacks that result.
        if (!newContent) {
            QCOMPARE(status(1), QStringLiteral("201"));
            QCOMPARE(copyOf(1), QStringLiteral("0")); // the headquarters copy takes it again
            QTest::qWait(600); // two cycles: nothing more goes out
            QCOMPARE(m_server.requestCount(sendNo(1)), 1);
            QVERIFY(stopAndWait(*sender, 5000));
            return;
        }
        // The answer belongs to the old content, so the row stays "R--" whether it was new or
        // already modified before the post. Marking it 201 would leave the new content unsent.
        QCOMPARE(status(1), QStringLiteral("R--"));
        QVERIFY(m_db->value(QStringLiteral("SELECT HTTP_TIMESTAMP FROM HEADER_TABLE")).isNull());

        // The new content goes out next and its answer marks it.
        QTRY_COMPARE_WITH_TIMEOUT(status(1), QStringLiteral("201"), 10000);
        QCOMPARE(answerCount(1), 2);
        QVERIFY(stopAndWait(*sender, 5000));
        // Exactly two posts: the old content without the new receipt number, then the content that
        // was saved meanwhile.
        const QList<TestHttpsServer::Request> posts = m_server.requests().mid(before);
        QCOMPARE(posts.size(), 2);
        QVERIFY(!posts.at(0).body.contains("R-777"));
        QVERIFY(posts.at(1).body.contains(R"("receiptNo":"R-777")"));
    }

    void pausesPostNothing_data()
    {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QString>("reason"); // empty: nothing logged
        QTest::newRow("settings shown")
            << QStringLiteral("shown") << QStringLiteral("送信停止（設定ウィンドウ表示中）");
        QTest::newRow("pause box") << QStringLiteral("box") << QStringLiteral("送信停止設定");
        QTest::newRow("quit question")
            << QStringLiteral("quit") << QStringLiteral("送信停止（終了問い合わせ中）");
        QTest::newRow("other PC") << QStringLiteral("otherPc") << QString();
        QTest::newRow("offline") << QStringLiteral("offline") << QString();
    }
    void pausesPostNothing()
    {
        QFETCH(QString, pause);
        QFETCH(QString, reason);
        addRecords(1);
        // Each row switches on one obstacle and leaves the others off, so the result can be put
        // down to that obstacle alone.
        m_settings.cycle.settingsWindowShown = pause == QLatin1String("shown");
        m_settings.cycle.sendPauseChecked = pause == QLatin1String("box");
        m_settings.cycle.thSendPause = pause == QLatin1String("quit");
        m_settings.cycle.mainPc = pause != QLatin1String("otherPc");
        m_online = pause != QLatin1String("offline");
        // The panel words its countdown by this check: another PC counts down to a display
        // refresh, the main PC to the next send.
        m_panel->setMainPcCheck([this] { return m_settings.cycle.mainPc; });
        const int before = m_server.requestCount();
        auto sender = startSender();
        QTRY_VERIFY_WITH_TIMEOUT(m_cycles >= 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->SendTimeLabel()->text().size() > 0, 5000);
        QVERIFY(stopAndWait(*sender, 5000));

        QCOMPARE(m_server.requestCount(), before);
        QCOMPARE(status(1), QStringLiteral("---"));
        QVERIFY(m_listRefreshes >= 3); // at each countdown of a paused cycle
        const QStringList lines = m_panel->logLines();
        if (reason.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        } else {
            // Three cycles at two lines each is the least that can be there. The even count
            // checked next shows that no reason was logged without its time line.
            QVERIFY(lines.size() >= 6);
            QCOMPARE(lines.size() % 2, 0);
            QCOMPARE(lines.at(0), reason);
            QVERIFY(lines.at(1).startsWith(QLatin1Char(' ')));
        }
        QCOMPARE(m_offline.contains(true), pause == QLatin1String("offline"));
        QVERIFY(m_panel->SendTimeLabel()->text().startsWith(pause == QLatin1String("otherPc")
                ? QStringLiteral("次の表示更新まで ")
                : QStringLiteral("次の送信まで ")));
    }

    // Without a waiting record the cycles go on at the normal interval and the result list is
    // still refreshed, but neither the log lines nor the error label show anything.
    void noWaitingRecordLogsNothing()
    {
        auto sender = startSender();
        QTRY_VERIFY_WITH_TIMEOUT(m_cycles >= 2, 5000);
        QVERIFY(stopAndWait(*sender, 5000));
        QVERIFY(m_panel->logLines().isEmpty());
        QVERIFY(m_panel->ErrorLabel()->isHidden());
        QCOMPARE(sender->SendTimeInterval(), 300);
        QCOMPARE(sender->Sync_Code(), -99);
        QVERIFY(m_listRefreshes >= 2);
    }

    void notFoundWarnsAndCertificateFailureWarns_data()
    {
        QTest::addColumn<bool>("badCertificate");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("resultText");
        QTest::newRow("404") << false
                             << QStringLiteral(" 国税庁サーバーへの送信エラー\r\n\r\n「ネットワーク接続」およ"
                                               "び「クライアント証明書の読み込み」\r\n"
                                               "「クライアント証明書の有効期限」\r\nを確認してください")
                             << QStringLiteral("Req.エラー[404]");
        QTest::newRow("certificate file missing")
            << true
            << QStringLiteral(" 国税庁サーバーへの送信エラー\r\n\r\n「クライアント証明書の読み込み」を確認し"
                              "てください。\r\n")
            << QStringLiteral("通信エラー（証明書等）");
    }
    void notFoundWarnsAndCertificateFailureWarns()
    {
        QFETCH(bool, badCertificate);
        QFETCH(QString, warning);
        QFETCH(QString, resultText);
        addRecords(2);
        // Names a file in the temporary folder that no test creates, so loading the client
        // certificate fails before a connection is made and the peer counts no request.
        if (badCertificate)
            m_certFile = m_logDir.filePath(QStringLiteral("missing.pem"));
        else
            answerAllWith(404);
        // Declared before the sender, so it is in place for the first warning and is destroyed
        // after the sender.
        ScriptedMessageAnswers answers;
        const int before = m_server.requestCount();
        SendDataThOptions o = options();
        // Leaves time to stop the sender before a second cycle could add another warning and two
        // more lines.
        o.intervals.normal = 1500; // one cycle is looked at
        auto sender = startSender(o);
        QTRY_VERIFY_WITH_TIMEOUT(!answers.shown().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->logLines().size(), 2, 5000);
        QVERIFY(stopAndWait(*sender, 5000));
        QVERIFY2(answers.texts().constFirst().startsWith(warning), qPrintable(answers.texts().constFirst()));
        QCOMPARE(answers.shown().constFirst().kind, MsgKind::Warning);
        QVERIFY(m_panel->logLines().at(1).endsWith(resultText));
        // One warning, one record: the cycle ended with it.
        QCOMPARE(m_panel->logLines().size(), 2);
        QCOMPARE(m_server.requestCount() - before, badCertificate ? 0 : 1);
        if (!badCertificate) {
            QCOMPARE(m_panel->ErrorLabel()->text(), QStringLiteral("送信エラー発生"));
            QVERIFY(!m_panel->ErrorLabel()->isHidden());
        }
    }

    // The thread waits a full interval before its first cycle, so a stop after 300 ms finds it in
    // that wait with no cycle begun. Ending within 500 ms of a 60 s interval shows that the stop
    // interrupts the wait.
    void stopDuringTheWaitEndsAtOnce()
    {
        SendDataThOptions o = options();
        o.intervals.normal = 60000;
        auto sender = startSender(o);
        QTest::qWait(300);
        qint64 elapsed = 0;
        QVERIFY(stopAndWait(*sender, 5000, &elapsed));
        QVERIFY2(elapsed < 500, qPrintable(QString::number(elapsed)));
        QCOMPARE(m_cycles, 0);
    }

    // The stop arrives while the peer holds the answer for 1200 ms. The open post is still
    // finished, stored and shown, and record 2 is left untouched for a later sender.
    void stopDuringAPostStoresAndShowsItFirst()
    {
        addRecords(2);
        m_server.setDefaultAnswers({ { 201, kOkBody.arg(sendNo(1)).toUtf8(), false, 1200 } });
        const int before = m_server.requestCount();
        auto sender = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount() - before, 1, 10000);
        QVERIFY(stopAndWait(*sender, 8000));
        QCOMPARE(status(1), QStringLiteral("201"));
        QCOMPARE(status(2), QStringLiteral("---"));
        QCOMPARE(m_panel->logLines().value(0), QStringLiteral("送信番号:") + sendNo(1));
    }

    // Both senders write to the same log file, since the folder depends on the test's name.
    // Anything the first one left attached to that log would show as a doubled line from the
    // second.
    void recreatedSenderWritesEachLineOnce()
    {
        addRecords(2);
        m_server.setAnswers(sendNo(1), { { 201, kOkBody.arg(sendNo(1)).toUtf8() } });
        m_server.setAnswers(sendNo(2), { { 201, kOkBody.arg(sendNo(2)).toUtf8() } });
        // Marked as already sent so that the first sender skips it; it is put back to "---" for
        // the second.
        QVERIFY(m_db->exec(
            QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '201' WHERE MASTER_SER = 1002")));
        auto first = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(status(1), QStringLiteral("201"), 10000);
        QVERIFY(stopAndWait(*first, 5000));
        first.reset();

        QVERIFY(m_db->exec(
            QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '---' WHERE MASTER_SER = 1002")));
        auto second = startSender();
        QTRY_COMPARE_WITH_TIMEOUT(status(2), QStringLiteral("201"), 10000);
        QVERIFY(stopAndWait(*second, 5000));
        const QByteArray log = httpLog();
        QCOMPARE(log.count(QByteArray("OK[201]send_num:") + sendNo(1).toUtf8()), 1);
        QCOMPARE(log.count(QByteArray("OK[201]send_num:") + sendNo(2).toUtf8()), 1);
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated .moc has to be included
// after it or the program won't link.
KESTREL_TEST(TestTKstlSendDataTh)
#include "TestTKstlSendDataTh.moc"
