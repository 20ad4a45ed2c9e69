/*
 * Checks how the answer to a posted purchase record is stored and how the record itself is then
 * marked. A test reads the record with posted(), as it stood before the post, and hands that
 * snapshot to storeReply() for 201 and 470 or to markStatus() for other statuses. storeReply()
 * adds rows to the REC_ tables and marks HEADER_TABLE; markStatus() only marks. checkRecord()
 * reads the marking back. Changes made between snapshot and answer decide whether the record may
 * still be marked.
 */
#include "testsupport/TestRegistry.h"

#include "PurchaseRecordSamples.h"
#include "core/PurchaseRecordStore.h"
#include "testsupport/TestDatabase.h"
#include "transmission/PurchaseRecordAnswerStore.h"
#include "transmission/PurchaseRecordDbError.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace PurchaseRecordSamples;

// Lets RecordMatch be used as a test data column. It specializes a Qt template, so it has to stay
// outside the anonymous namespace.
Q_DECLARE_METATYPE(RecordMatch)

namespace {

// Must equal the MASTER_SER of baseHeader(), because checkRecord() looks up the inserted sample by
// this key.
constexpr qint64 kKey = 452920012345;
// A fixed time in whole seconds, so the stored timestamp can be compared exactly.
const QDateTime kAnswerNow(QDate(2024, 1, 2), QTime(10, 11, 12));

// A complete reply without defects, from which the other bodies are cut. The helpers search for
// its exact text, without blanks after colons or commas, so a change of layout here would make
// their replacements silently do nothing.
const QByteArray kFullOk
    = R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"20240101090503007",)"
      R"("proceduresId":"A","version":"1","checkDate":"20240102101112","result":"OK",)"
      R"("receiveNo":"R0000000000000000001","details":[]})";

// Both arguments go in as raw JSON text: details as a whole array, result without its quotes. With
// the default result the second replacement leaves the body as it is.
QByteArray withDetails(const QByteArray &details, const QByteArray &result = "OK")
{
    QByteArray body = kFullOk;
    body.replace(R"("details":[])", "\"details\":" + details);
    body.replace(R"("result":"OK")", "\"result\":\"" + result + "\"");
    return body;
}

// Cuts from the quote before the name up to and including the next comma. For "receiveNo" the body
// goes on directly with "details". The member must therefore be present, have no comma in its
// value and not be the last one, which rules out details.
QByteArray without(const char *member)
{
    QByteArray body = kFullOk;
    const qsizetype at = body.indexOf(QByteArray("\"") + member + "\"");
    const qsizetype end = body.indexOf(',', at);
    body.remove(at, end - at + 1);
    return body;
}

// The eight reply columns of a stored answer, trimmed, "NULL" for NULL, joined by "|".
using Strings = QStringList;

} // namespace

// The tests share one database and its schema. init() resets rows and the generator only, so a
// test that alters a table has to undo that itself.
class TestPurchaseRecordAnswerStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }

    // With the generator at 20000000, the first stored answer gets key 20000001, which the tests
    // expect literally. COPY starts as '1' so that a change to '0' by the store can be seen.
    void init()
    {
        QVERIFY2(m_db->exec(QStringLiteral("DELETE FROM REC_DETAILS_TABLE; DELETE FROM REC_HEADER_TABLE; "
                                           "DELETE FROM DETAILS_TABLE; DELETE FROM HEADER_TABLE; "
                                           "SET GENERATOR gen_master_ser TO 20000000")),
            qPrintable(m_db->error()));
        QVariantMap header = baseHeader();
        header.insert(QStringLiteral("COPY"), QStringLiteral("1"));
        QVERIFY2(m_db->insert(QStringLiteral("HEADER_TABLE"), header), qPrintable(m_db->error()));
        QVERIFY2(m_db->insert(QStringLiteral("DETAILS_TABLE"), baseDetail(1)), qPrintable(m_db->error()));
    }

    void cleanupTestCase() { m_db.reset(); }

    // The header column lists the eight reply columns joined by "|", in the order reply() reads
    // them. A detail code starting with W turns an OK into "!!", and the test endpoint puts
    // "TEST!" in front, so a warning there reads "TEST!!!". The defects flag says whether the
    // store must report something wrong with the body.
    void reply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("testEndpoint");
        QTest::addColumn<QString>("header"); // stored reply columns
        QTest::addColumn<Strings>("details"); // "detailNo:errorCode" rows
        QTest::addColumn<QString>("recentResult");
        QTest::addColumn<bool>("defects");

        const QString full = QStringLiteral("123456789012345678901|0|20240101090503007|A|1|20240102101112|OK|"
                                            "R0000000000000000001");
        const QString keysAlone = QStringLiteral("NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
        QTest::newRow("201 accepted") << 201 << kFullOk << false << full << Strings() << "OK" << false;
        QTest::newRow("201 on the test endpoint")
            << 201 << kFullOk << true << full << Strings() << "TEST!OK" << false;
        // detailNo comes once as a number and once as a string, and both are accepted without a
        // defect. The single W code is enough for "!!", although an E code stands before it.
        QTest::newRow("201 with a warning code")
            << 201
            << withDetails(R"([{"detailNo":1,"errorCode":"E001"},{"detailNo":"2","errorCode":"W123"}])")
            << false << full << Strings { "1:E001", "2:W123" } << "!!" << false;
        QTest::newRow("warning on the test endpoint")
            << 201 << withDetails(R"([{"detailNo":1,"errorCode":"W1"}])") << true << full
            << Strings { "1:W1" } << "TEST!!!" << false;
        QTest::newRow("470 to be corrected")
            << 470 << withDetails(R"([{"detailNo":3,"errorCode":"E200"}])", "NG") << false
            << QString(full).replace(QStringLiteral("|OK|"), QStringLiteral("|NG|")) << Strings { "3:E200" }
            << "NG" << false;
        // The answer is still recorded when nothing can be read from it: a row with its keys and
        // eight NULLs. The recent result becomes NG in spite of status 201.
        QTest::newRow("201 with a body that is not JSON")
            << 201 << QByteArray("<html>busy</html>") << false << keysAlone << Strings() << "NG" << true;
        // This is valid JSON but not an object, so there are no members to read and it is treated
        // like an unreadable body.
        QTest::newRow("470 with a JSON array")
            << 470 << QByteArray("[1,2]") << false << keysAlone << Strings() << "NG" << true;
        // A missing receiveNo is a defect but does not touch the outcome, which follows result and
        // stays OK.
        QTest::newRow("201 without receiveNo")
            << 201 << without("receiveNo") << false
            << QString(full).replace(QStringLiteral("R0000000000000000001"), QStringLiteral("NULL"))
            << Strings() << "OK" << true;
        // Without result there is nothing that says OK, so status 201 alone gives NG.
        QTest::newRow("201 without result")
            << 201 << without("result") << false
            << QString(full).replace(QStringLiteral("|OK|"), QStringLiteral("|NULL|")) << Strings() << "NG"
            << true;
        // A value wider than its column is stored as NULL rather than cut, since a shortened
        // number would look like a real one.
        QTest::newRow("receiveNo too wide")
            << 201 << QByteArray(kFullOk).replace("R0000000000000000001", "R00000000000000000012") << false
            << QString(full).replace(QStringLiteral("R0000000000000000001"), QStringLiteral("NULL"))
            << Strings() << "OK" << true;
        // Unquoted numbers are stored with the digits of the body. 12345678901234567890 exceeds a
        // signed 64-bit integer and would lose digits as a double, so it must not pass through
        // either on its way to the column.
        QTest::newRow("numbers kept as written")
            << 201
            << QByteArray(kFullOk)
                   .replace(R"("receiveNo":"R0000000000000000001")", R"("receiveNo":12345678901234567890)")
                   .replace(R"("senderIdType":"0")", R"("senderIdType":1)")
            << false
            << QString(full)
                   .replace(QStringLiteral("R0000000000000000001"), QStringLiteral("12345678901234567890"))
                   .replace(QStringLiteral("|0|"), QStringLiteral("|1|"))
            << Strings() << "OK" << false;
        QTest::newRow("bad detailNo keeps the code")
            << 201
            << withDetails(R"([{"detailNo":"x1","errorCode":"W9"},{"detailNo":2.5,"errorCode":"E1"},)"
                           R"({"detailNo":4}])")
            << false << full << Strings { "4:NULL", "NULL:E1", "NULL:W9" } << "!!" << true;
        // The warning is judged on the code as received, not on the stored column, which is NULL
        // here because the code does not fit.
        QTest::newRow("error code too wide still warns")
            << 201 << withDetails(R"([{"detailNo":1,"errorCode":"W12345678901234567890"}])") << false << full
            << Strings { "1:NULL" } << "!!" << true;
        // Uses its own replacement because details is the last member and has no comma after it
        // for without() to find.
        QTest::newRow("details missing") << 201 << QByteArray(kFullOk).replace(R"(,"details":[])", "")
                                         << false << full << Strings() << "OK" << true;
        QTest::newRow("escaped texts")
            << 470 << withDetails(R"([{"detailNo":1,"errorCode":"E\u0030\/1"}])", "NG") << false
            << QString(full).replace(QStringLiteral("|OK|"), QStringLiteral("|NG|")) << Strings { "1:E0/1" }
            << "NG" << false;
    }

    // Runs one body through storeReply() and checks the returned answer, the stored header row,
    // its detail rows and the marked record in turn. Nothing changes the record after posted(), so
    // the match is SameVersion throughout.
    void reply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, testEndpoint);
        QFETCH(QString, header);
        QFETCH(Strings, details);
        QFETCH(QString, recentResult);
        QFETCH(bool, defects);

        PurchaseRecordAnswerStore store(m_db->connection());
        const PurchaseRecordAnswer answer
            = store.storeReply(posted(), status, body, testEndpoint, kAnswerNow);
        QCOMPARE(answer.recentResult, recentResult);
        QVERIFY(answer.recordMarked);
        QCOMPARE(answer.match, RecordMatch::SameVersion);
        QCOMPARE(!answer.defects.isEmpty(), defects);
        QCOMPARE(answer.recMasterSer, qint64(20000001));

        QSqlQuery rec(m_db->connection());
        QVERIFY(rec.exec(QStringLiteral("SELECT * FROM REC_HEADER_TABLE")));
        QVERIFY(rec.next());
        QCOMPARE(rec.value(QStringLiteral("REC_MASTER_SER")).toLongLong(), qint64(20000001));
        QCOMPARE(rec.value(QStringLiteral("SEND_MASTER_SER")).toLongLong(), kKey);
        QStringList stored;
        // The order has to agree with the "|" lists in reply_data(). Values are trimmed, so
        // padding does not count, and NULL is written out to tell it from an empty text.
        for (const char *column : { "SENDERID", "SENDERIDTYPE", "SENDNO", "PROCEDURESID", "VERSION_",
                 "CHECKDATE", "RESULT", "RECEIVENO" }) {
            const QVariant v = rec.value(QString::fromLatin1(column));
            stored << (v.isNull() ? QStringLiteral("NULL") : v.toString().trimmed());
        }
        QCOMPARE(stored.join(QLatin1Char('|')), header);
        // COPY of the new answer row is left NULL.
        QVERIFY(rec.value(QStringLiteral("COPY")).isNull());
        // One reply gives exactly one header row.
        QVERIFY(!rec.next());

        QSqlQuery det(m_db->connection());
        QVERIFY(det.exec(QStringLiteral("SELECT REC_MASTER_SER, DETAILNO, ERR_CODE FROM REC_DETAILS_TABLE")));
        QStringList rows;
        while (det.next()) {
            QCOMPARE(det.value(0).toLongLong(), qint64(20000001));
            rows << (det.value(1).isNull() ? QStringLiteral("NULL") : det.value(1).toString())
                    + QLatin1Char(':')
                    + (det.value(2).isNull() ? QStringLiteral("NULL") : det.value(2).toString());
        }
        // The query sets no order, so the rows are sorted as text before comparing; the expected
        // lists must be written in that order.
        rows.sort();
        QCOMPARE(rows, details);

        // A stored reply sets COPY of the record from '1' to '0', for 201 and 470 alike.
        checkRecord(QString::number(status), kAnswerNow, recentResult, QStringLiteral("0"));
    }

    // These statuses carry no answer to store. The record gets the status number as text and a
    // waiting result, with "TEST!" in front on the test endpoint.
    void otherStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("testEndpoint");
        QTest::addColumn<QString>("httpStatus");
        QTest::addColumn<QString>("recentResult");
        QTest::newRow("500") << 500 << false << "500"
                             << "待機";
        QTest::newRow("503 on the test endpoint") << 503 << true << "503"
                                                  << "TEST!待機";
        QTest::newRow("404") << 404 << false << "404"
                             << "待機";
        // Status 0 stands for no HTTP status at all and is written as "---", not as "0".
        QTest::newRow("no status") << 0 << false << "---"
                                   << "待機";
        QTest::newRow("no status on the test endpoint") << 0 << true << "---"
                                                        << "TEST!待機";
    }

    void otherStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, testEndpoint);
        QFETCH(QString, httpStatus);
        QFETCH(QString, recentResult);
        PurchaseRecordAnswerStore store(m_db->connection());
        QCOMPARE(store.markStatus(posted(), status, testEndpoint, kAnswerNow), RecordMatch::SameVersion);
        // COPY keeps its '1' here, unlike after a stored reply, and no answer row appears.
        checkRecord(httpStatus, kAnswerNow, recentResult, QStringLiteral("1"));
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")).toInt(), 0);
    }

    // Negative codes are not HTTP statuses. markStatus() returns NotTried for them and leaves
    // status, time, result and COPY as init() set them, so the one snapshot can serve the whole
    // loop.
    void ownCodesChangeNothing()
    {
        PurchaseRecordAnswerStore store(m_db->connection());
        const PostedRecord sent = posted();
        for (int code : { -1, -2, -3, -99 })
            QCOMPARE(store.markStatus(sent, code, false, kAnswerNow), RecordMatch::NotTried);
        checkRecord(QStringLiteral("---"), QDateTime(), QString(), QStringLiteral("1"));
    }

    // What happened to the record between its reading for the post and the answer.
    void answerMarksOnlyWhatIsStored_data()
    {
        QTest::addColumn<QString>("meanwhile"); // statements run on another transaction
        QTest::addColumn<int>("status");
        QTest::addColumn<RecordMatch>("match");
        QTest::addColumn<QString>("statusAfter"); // when not marked
        QTest::addColumn<QString>("copyAfter"); // when not marked

        // A new RECEIPTNO changes what would be sent, so the answer no longer belongs to the
        // stored content and must not mark it.
        const QString modified
            = QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = 'R--', COPY = '0', RECEIPTNO = 'R-002'");
        // The same four situations run for 201 and 470 through storeReply() and for 500 through
        // markStatus(), so both ways must reach the same match.
        for (const int status : { 201, 470, 500 }) {
            const QByteArray name = QByteArray::number(status);
            QTest::newRow("unchanged " + name)
                << QString() << status << RecordMatch::SameVersion << QString() << QString();
            QTest::newRow("saved again with new content " + name)
                << modified << status << RecordMatch::Changed << QStringLiteral("R--") << QStringLiteral("0");
            // COPY already is '1', so no value changes, but the update alone gives the row a new
            // version. The store must then compare the contents and find SameRequest, which is
            // still marked.
            QTest::newRow("only COPY changed " + name)
                << QStringLiteral("UPDATE HEADER_TABLE SET COPY = '1'") << status << RecordMatch::SameRequest
                << QString() << QString();
            QTest::newRow("row deleted " + name)
                << QStringLiteral("DELETE FROM DETAILS_TABLE; DELETE FROM HEADER_TABLE") << status
                << RecordMatch::Missing << QString() << QString();
        }
        // The status and COPY were reset by a save, yet the content to send is the same, so the
        // answer still counts for the record.
        QTest::newRow("saved again with the same content")
            << QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = 'R--', COPY = '0'") << 201
            << RecordMatch::SameRequest << QString() << QString();
        // The header content is unchanged and only the goods line differs, so the comparison has
        // to include DETAILS_TABLE.
        QTest::newRow("goods line saved again with a new price")
            << QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = 'R--', COPY = '0'; "
                              "UPDATE DETAILS_TABLE SET UNITPRICE = 11000, PRICE = 11000")
            << 201 << RecordMatch::Changed << QStringLiteral("R--") << QStringLiteral("0");
        // The sender id is part of what was posted, so a different one stored counts as Changed.
        // The statement touches nothing else, which leaves "---" and '1' from init().
        QTest::newRow("another sender id stored")
            << QStringLiteral("UPDATE HEADER_TABLE SET SENDERID = '999999999999999999999'") << 201
            << RecordMatch::Changed << QStringLiteral("---") << QStringLiteral("1");
    }

    // The order matters: snapshot first, then the change in between, then the answer. A snapshot
    // taken after the change would match in every row where the record still exists.
    void answerMarksOnlyWhatIsStored()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, status);
        QFETCH(RecordMatch, match);
        QFETCH(QString, statusAfter);
        QFETCH(QString, copyAfter);
        const PostedRecord sent = posted();
        // An empty snapshot from a failed posted() would stop here instead of showing up later as
        // a wrong match.
        QVERIFY(sent.headerVersion > 0);
        if (!meanwhile.isEmpty())
            QVERIFY2(m_db->exec(meanwhile), qPrintable(m_db->error()));

        PurchaseRecordAnswerStore store(m_db->connection());
        // Starts as NotTried, which no row expects, so a match that was not set cannot pass.
        RecordMatch found = RecordMatch::NotTried;
        if (status == 500) {
            found = store.markStatus(sent, status, false, kAnswerNow);
        } else {
            const PurchaseRecordAnswer answer = store.storeReply(sent, status, kFullOk, false, kAnswerNow);
            found = answer.match;
            QCOMPARE(answer.recordMarked, IsMarked(match));
            // The answer is kept whatever became of the record.
            QCOMPARE(m_db->value(QStringLiteral(
                                     "SELECT RECEIVENO FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = ?"),
                             { kKey })
                         .toString()
                         .trimmed(),
                QStringLiteral("R0000000000000000001"));
        }
        QCOMPARE(found, match);

        // A deleted record must not be brought back by the marking.
        if (match == RecordMatch::Missing) {
            QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
        } else if (IsMarked(match)) {
            // The body is kFullOk for 201 and 470, so both give OK: the result comes from the
            // body, not from the status.
            checkRecord(QString::number(status), kAnswerNow,
                status == 500 ? QStringLiteral("待機") : QStringLiteral("OK"),
                status == 500 ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // An unmarked record has no answer time and no recent result, and keeps the status and
            // COPY that the change in between left.
            checkRecord(statusAfter, QDateTime(), QString(), copyAfter);
        }
    }

    // The status was already 'R--' when the snapshot was taken, so it is no sign of a later
    // change. Marking must not depend on finding "---".
    void modifiedRecordIsMarkedByItsOwnStatus()
    {
        QVERIFY(m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = 'R--'")));
        PurchaseRecordAnswerStore store(m_db->connection());
        QVERIFY(store.storeReply(posted(), 201, kFullOk, false, kAnswerNow).recordMarked);
        checkRecord(QStringLiteral("201"), kAnswerNow, QStringLiteral("OK"), QStringLiteral("0"));
    }

    // In SQL, NULL = NULL is not true, so finding the record by plain equality on its old status
    // would miss this row.
    void statusNullBeforeThePost()
    {
        QVERIFY(m_db->exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = NULL")));
        PurchaseRecordAnswerStore store(m_db->connection());
        QCOMPARE(store.markStatus(posted(), 503, false, kAnswerNow), RecordMatch::SameVersion);
        checkRecord(QStringLiteral("503"), kAnswerNow, QStringLiteral("待機"), QStringLiteral("1"));
    }

    // A second record with the next key lies beside the sample. Marking has to be limited to the
    // key that was posted.
    void otherRecordsUntouched()
    {
        QVariantMap other = baseHeader();
        other.insert(QStringLiteral("MASTER_SER"), kKey + 1);
        QVERIFY2(m_db->insert(QStringLiteral("HEADER_TABLE"), other), qPrintable(m_db->error()));
        PurchaseRecordAnswerStore store(m_db->connection());
        store.storeReply(posted(), 201, kFullOk, false, kAnswerNow);
        QCOMPARE(m_db->value(QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE WHERE MASTER_SER = ?"),
                         { kKey + 1 })
                     .toString()
                     .trimmed(),
            QStringLiteral("---"));
    }

    // Two replies to the same post are kept as two rows with consecutive keys; the second neither
    // replaces the first nor is refused, although the record was marked in between.
    void keysFromTheGenerator()
    {
        PurchaseRecordAnswerStore store(m_db->connection());
        const PostedRecord sent = posted();
        const qint64 first = store.storeReply(sent, 470, kFullOk, false, kAnswerNow).recMasterSer;
        const qint64 second = store.storeReply(sent, 201, kFullOk, false, kAnswerNow).recMasterSer;
        QCOMPARE(first, qint64(20000001));
        QCOMPARE(second, qint64(20000002));
        QCOMPARE(
            m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = ?"),
                    { kKey })
                .toInt(),
            2);
    }

    void databaseFailureRollsBack()
    {
        QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE REC_DETAILS_TABLE ADD CONSTRAINT DETAILNO_POSITIVE "
                                          "CHECK (DETAILNO > 0)")));
        // Drops the check even when a comparison leaves the test early. The schema is shared, and
        // a constraint left behind would reach the tests after this one.
        const auto dropCheck = qScopeGuard([this] {
            m_db->exec(QStringLiteral("ALTER TABLE REC_DETAILS_TABLE DROP CONSTRAINT DETAILNO_POSITIVE"));
        });
        PurchaseRecordAnswerStore store(m_db->connection());
        const PostedRecord sent = posted();
        QVERIFY_THROWS_EXCEPTION(PurchaseRecordDbError,
            store.storeReply(sent, 201,
                withDetails(R"([{"detailNo":1,"errorCode":"W1"},{"detailNo":0,"errorCode":"E1"}])"), false,
                kAnswerNow));
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")).toInt(), 0);
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM REC_DETAILS_TABLE")).toInt(), 0);
        checkRecord(QStringLiteral("---"), QDateTime(), QString(), QStringLiteral("1"));
        // The connection is usable again afterwards.
        QCOMPARE(store.storeReply(sent, 201, kFullOk, false, kAnswerNow).match, RecordMatch::SameVersion);
    }

private:
    // The record as the sender reads it before the post, in a transaction of its own.
    PostedRecord posted()
    {
        // Committed before returning, so the snapshot holds no transaction open while the test
        // changes the record. If the transaction cannot start or no record is waiting, an empty
        // PostedRecord comes back. The sender id is not read from the row but given as kSender.
        QSqlDatabase db = m_db->connection();
        if (!db.transaction())
            return {};
        const std::optional<PurchaseRecord> record = PurchaseRecordStore(db.connectionName(), DbMode::MainPc)
                                                         .nextToSend(QDateTime::currentDateTime().addDays(1));
        db.commit();
        return record ? PostedRecord::of(*record, kSender) : PostedRecord();
    }

    // An invalid time stands for a NULL timestamp, and a null QString equals an empty text. A
    // failed check returns only from this helper: the test is marked as failed, but the caller
    // goes on, so calls belong where continuing does no harm.
    void checkRecord(const QString &status, const QDateTime &time, const QString &recent, const QString &copy)
    {
        QSqlQuery q(m_db->connection());
        QVERIFY(q.prepare(QStringLiteral("SELECT HTTP_STATUS, HTTP_TIMESTAMP, RECENT_RESULT, COPY FROM "
                                         "HEADER_TABLE WHERE MASTER_SER = ?")));
        q.addBindValue(kKey);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString().trimmed(), status);
        QCOMPARE(q.value(1).toDateTime(), time);
        QCOMPARE(q.value(2).toString().trimmed(), recent);
        QCOMPARE(q.value(3).toString().trimmed(), copy);
    }

    // Lives from initTestCase() to cleanupTestCase(); the stores in the tests work on its
    // connection and must not outlive it.
    std::unique_ptr<TestDatabase> m_db;
};

KESTREL_TEST(TestPurchaseRecordAnswerStore)
#include "TestPurchaseRecordAnswerStore.moc"
