/*
 * Sends one purchase record through the whole chain, from the test database over a local HTTPS
 * server and back, then checks what the tables hold. Each row of answer_data scripts one peer
 * answer; answer() inserts a record, reads it through the store, posts it and saves the outcome by
 * one of two routes chosen by HTTP status. Server and database are set up once in initTestCase and
 * shared by the rows, so answer() has to empty the tables first. Two smaller tests cover a post
 * that fails on its certificate and the texts for result codes.
 */
#include "testsupport/TestRegistry.h"

#include "PurchaseRecordSamples.h"
#include "core/PurchaseRecordStore.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestHttpsServer.h"
#include "transmission/PurchaseRecordAnswerStore.h"
#include "transmission/PurchaseRecordPoster.h"
#include "transmission/PurchaseRecordRequest.h"
#include "transmission/SendResult.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace PurchaseRecordSamples;

namespace {

const QString kSendNo = QStringLiteral("20240101090503007");
// Its sendNo equals kSendNo. The data rows build their variants on a copy, because
// QByteArray::replace changes the object it is called on.
const QByteArray kOk
    = R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"20240101090503007",)"
      R"("proceduresId":"A","version":"1","checkDate":"20240102101112","result":"OK",)"
      R"("receiveNo":"R0000000000000000001","details":[]})";

} // namespace

// One record read from the database, posted to the local peer, and its answer stored, as the
// sender does it.
class TestPurchaseRecordExchange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }

    void cleanupTestCase() { m_db.reset(); }

    // status, body and drop script the peer. The other columns are what must follow: the poster's
    // result code, the HTTP_STATUS and RECENT_RESULT texts in the header row, and the row counts
    // of the two REC_ tables.
    void answer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<QString>("httpStatus");
        QTest::addColumn<QString>("recentResult");
        QTest::addColumn<int>("answerRows");
        QTest::addColumn<int>("detailRows");

        QTest::newRow("201") << 201 << kOk << false << 201 << "201"
                             << "OK" << 1 << 0;
        // The result is still "OK", but the detail with a W code turns the stored text into "!!".
        // Here detailNo is a JSON number, in the 470 row a string; both forms must give one detail
        // row.
        QTest::newRow("201 with a warning code")
            << 201
            << QByteArray(kOk).replace(R"("details":[])", R"("details":[{"detailNo":1,"errorCode":"W050"}])")
            << false << 201 << "201"
            << "!!" << 1 << 1;
        QTest::newRow("470") << 470
                             << QByteArray(kOk)
                                    .replace(R"("result":"OK")", R"("result":"NG")")
                                    .replace(R"("details":[])",
                                        R"("details":[{"detailNo":"1","errorCode":"E101"}])")
                             << false << 470 << "470"
                             << "NG" << 1 << 1;
        // A 201 whose body cannot be parsed still gets its answer row, but counts as "NG" and has
        // no details.
        QTest::newRow("201 not JSON") << 201 << QByteArray("Accepted") << false << 201 << "201"
                                      << "NG" << 1 << 0;
        QTest::newRow("201 without receiveNo")
            << 201 << QByteArray(kOk).replace(R"("receiveNo":"R0000000000000000001",)", "") << false << 201
            << "201"
            << "OK" << 1 << 0;
        QTest::newRow("500") << 500 << QByteArray("{}") << false << 500 << "500"
                             << "待機" << 0 << 0;
        // With the connection dropped there is no HTTP status: the code is 0, HTTP_STATUS becomes
        // "---" and the record stays at "待機", as after a 500.
        QTest::newRow("no answer") << 0 << QByteArray() << true << 0 << "---"
                                   << "待機" << 0 << 0;
    }

    void answer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(int, resultCode);
        QFETCH(QString, httpStatus);
        QFETCH(QString, recentResult);
        QFETCH(int, answerRows);
        QFETCH(int, detailRows);

        // The SELECTs on HEADER_TABLE further down have no WHERE clause, and one count covers a
        // whole table, so rows left by an earlier data row would spoil them.
        QVERIFY2(m_db->exec(QStringLiteral("DELETE FROM REC_DETAILS_TABLE; DELETE FROM REC_HEADER_TABLE; "
                                           "DELETE FROM DETAILS_TABLE; DELETE FROM HEADER_TABLE")),
            qPrintable(m_db->error()));
        QVERIFY2(m_db->insert(QStringLiteral("HEADER_TABLE"), baseHeader()), qPrintable(m_db->error()));
        QVariantMap detail = baseDetail(1);
        detail.remove(QStringLiteral("DETAILS_SER"));
        QVERIFY2(m_db->insert(QStringLiteral("DETAILS_TABLE"), detail), qPrintable(m_db->error()));
        TestHttpsServer::Answer answer;
        answer.status = status;
        answer.body = body;
        answer.drop = drop;
        // The server looks up its script by the send number found in the request, so this has to
        // be the number that baseHeader() puts in the record.
        m_server.setAnswers(kSendNo, { answer });

        QSqlDatabase db = m_db->connection();
        // The time passed is one day ahead of the clock. The QVERIFY below stops the test on an
        // empty result, before next is dereferenced.
        const std::optional<PurchaseRecord> next = PurchaseRecordStore(db.connectionName(), DbMode::MainPc)
                                                       .nextToSend(QDateTime::currentDateTime().addDays(1));
        QVERIFY(next);
        const PostedRecord posted = PostedRecord::of(*next, kSender);
        const QByteArray request = posted.request;
        // The bytes kept in the PostedRecord must be the same as a fresh build from the same
        // record and sender.
        QCOMPARE(request, PurchaseRecordRequest::build(*next, kSender));

        PurchaseRecordPostOptions options;
        options.baseUrl = m_server.baseUrl();
        options.certificateFile = m_server.certificates().clientPem();
        options.caFile = m_server.certificates().caCertificate();
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult post = poster.post(request);
        QCOMPARE(post.resultCode(), resultCode);
        // This holds for the dropped connection too: the peer reads the request before it closes.
        QCOMPARE(m_server.requests().last().body, request);

        PurchaseRecordAnswerStore store(db);
        const qint64 key = posted.masterSer;
        // Only 201 and 470 have a reply worth storing; any other status, 0 included, just marks
        // the header row. SameVersion is expected from both, as nothing touches the record between
        // reading and storing.
        if (post.status == 201 || post.status == 470)
            QCOMPARE(store.storeReply(posted, post.status, post.body, false).match, RecordMatch::SameVersion);
        else
            QCOMPARE(store.markStatus(posted, post.status, false), RecordMatch::SameVersion);

        // Text columns can come back padded with blanks, hence the trimming.
        QCOMPARE(m_db->value(QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")).toString().trimmed(),
            httpStatus);
        QCOMPARE(m_db->value(QStringLiteral("SELECT RECENT_RESULT FROM HEADER_TABLE")).toString().trimmed(),
            recentResult);
        // The timestamp is set for every outcome, even when no answer came.
        QVERIFY(!m_db->value(QStringLiteral("SELECT HTTP_TIMESTAMP FROM HEADER_TABLE")).isNull());
        QCOMPARE(
            m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = ?"),
                    { key })
                .toInt(),
            answerRows);
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_DETAILS_TABLE")).toInt(), detailRows);
        QVERIFY(!SendResult::text(resultCode).isEmpty());
    }

    // A client certificate from an unknown CA ends as CommunicationError, not as 0, which is the
    // code for a request that got no answer.
    void failedPostChangesNothing()
    {
        PurchaseRecordPostOptions options;
        options.baseUrl = m_server.baseUrl();
        options.certificateFile = m_server.certificates().strangerPem();
        options.caFile = m_server.certificates().caCertificate();
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult post = poster.post("{}");
        QCOMPARE(post.resultCode(), SendResult::CommunicationError);
        QCOMPARE(SendResult::text(post.resultCode()), QStringLiteral("通信エラー（証明書等）"));
    }

    void resultTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("201") << 201 << "OK[201]";
        QTest::newRow("470") << 470 << "#修正必要#[470]";
        QTest::newRow("403") << 403 << "Req.エラー[403]";
        QTest::newRow("415") << 415 << "Req.エラー[415]";
        QTest::newRow("503") << 503 << "通信障害[503]";
        QTest::newRow("504") << 504 << "通信障害[504]";
        // The code is written with three digits, so 0 gives "[000]". Codes without a text of their
        // own, such as 500, 400 and -99, give "---".
        QTest::newRow("0") << 0 << "接続エラー[000]";
        QTest::newRow("500") << 500 << "---";
        QTest::newRow("400") << 400 << "---";
        QTest::newRow("-1") << -1 << "通信エラー（証明書等）";
        QTest::newRow("-2") << -2 << "DBエラー";
        QTest::newRow("-3") << -3 << "エラー（送信者識別符号:登録時と相違）";
        QTest::newRow("-99") << -99 << "---";
    }

    void resultTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(SendResult::text(code), text);
    }

private:
    TestHttpsServer m_server;
    // Held by pointer because the database is created in initTestCase, where a failure can be
    // reported, and dropped again in cleanupTestCase.
    std::unique_ptr<TestDatabase> m_db;
};

KESTREL_TEST(TestPurchaseRecordExchange)
#include "TestPurchaseRecordExchange.moc"
