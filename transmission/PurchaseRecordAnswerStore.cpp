/*
 * Stores what came of posting a purchase record: storeReply writes the answer rows and marks the
 * record, markStatus only marks it. Both run a short transaction through RetryingConflicts, which
 * starts it again on a lock conflict, and both leave the marking to markRecord, which has to run
 * inside that open transaction. markRecord first tries an update tied to the row version in
 * PostedRecord; only when that hits no row does it lock the record and compare the request it
 * would make now with the one posted.
 */
#include "transmission/PurchaseRecordAnswerStore.h"
#include "shared/SqlHelpers.h"

#include "core/PurchaseRecordStore.h"
#include "transmission/PurchaseRecordDbError.h"
#include "transmission/PurchaseRecordRequest.h"
#include "transmission/ReceptionReply.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <type_traits>

Q_LOGGING_CATEGORY(lcAnswerStore, "kestrel.transmission")

namespace {

// A null that still has the string type, so that the driver is told it binds a text column.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// Rolls back on leaving the scope unless commit() succeeded, so an exception in between undoes the
// whole attempt. A commit that fails leaves m_done false and is rolled back too.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw PurchaseRecordDbError(m_db.lastError().text());
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        if (!m_db.commit())
            throw PurchaseRecordDbError(m_db.lastError().text());
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Runs the transaction `work` again while it fails on a lock or update conflict (the headquarters
// copy's mark or a registration on the same row), a few times with growing pauses.
template <typename F> auto RetryingConflicts(int tries, F &&work) -> std::invoke_result_t<F>
{
    // By the time the catch body runs, unwinding has destroyed the attempt's Transaction, so the
    // rollback comes before the pause. With 5 tries the pauses are 50, 100, 150 and 200 ms, and
    // the fifth conflict goes to the caller. Exceptions of other types pass straight through.
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const PurchaseRecordDbError &error) {
            if (attempt >= tries || !IsLockConflictText(error.message()))
                throw;
            qCInfo(lcAnswerStore) << "conflict on storing an answer, try" << attempt + 1;
            QThread::msleep(static_cast<unsigned long>(50 * attempt));
        }
    }
}

QString withTestMark(const QString &text, bool testEndpoint)
{
    return testEndpoint ? QStringLiteral("TEST!") + text : text;
}

} // namespace

PostedRecord PostedRecord::of(const PurchaseRecord &record, const QString &senderId)
{
    PostedRecord posted;
    posted.masterSer = record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
    posted.headerVersion = record.headerVersion;
    posted.request = PurchaseRecordRequest::build(record, senderId);
    posted.senderId = senderId;
    return posted;
}

PurchaseRecordAnswerStore::PurchaseRecordAnswerStore(const QSqlDatabase &db)
    : m_db(db)
{
}

QString PurchaseRecordAnswerStore::replyResult(bool hasWarning, bool resultOk, bool testEndpoint)
{
    // The test mark runs into the warning text: a warning on the test endpoint gives "TEST!!!".
    const QString text = hasWarning ? QStringLiteral("!!")
        : resultOk                  ? QStringLiteral("OK")
                                    : QStringLiteral("NG");
    return withTestMark(text, testEndpoint);
}

PurchaseRecordAnswer PurchaseRecordAnswerStore::storeReply(
    const PostedRecord &posted, int status, const QByteArray &body, bool testEndpoint, const QDateTime &now)
{
    const qint64 masterSer = posted.masterSer;
    if (status != 201 && status != 470)
        throw AppError(QStringLiteral("応答 %1 は受付結果ではありません").arg(status));

    // Parsed once, outside the retries, as the body does not change. Each try copies the defects
    // into a new answer, so a repeat does not list them twice.
    const ReceptionReply reply = ReceptionReply::parse(body);
    const PurchaseRecordAnswer answer = RetryingConflicts(
        kConflictTries, [&] { return storeReplyOnce(posted, status, reply, testEndpoint, now); });

    if (!answer.defects.isEmpty()) {
        qCWarning(lcAnswerStore).noquote() << "answer" << answer.recMasterSer << "to record" << masterSer
                                           << "stored in part:" << answer.defects.join(QStringLiteral("; "));
    }
    if (!answer.recordMarked) {
        qCInfo(lcAnswerStore).noquote()
            << "record" << masterSer
            << (answer.match == RecordMatch::Missing
                       ? "was deleted while it was posted"
                       : "was saved again while it was posted; it stays to be sent again");
    }
    return answer;
}

PurchaseRecordAnswer PurchaseRecordAnswerStore::storeReplyOnce(const PostedRecord &posted, int status,
    const ReceptionReply &reply, bool testEndpoint, const QDateTime &now)
{
    const qint64 masterSer = posted.masterSer;
    PurchaseRecordAnswer answer;
    answer.defects = reply.defects;
    answer.recentResult = replyResult(reply.hasWarning, reply.resultOk, testEndpoint);

    Transaction transaction(m_db);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Generators stand outside transactions: a try that is rolled back has used up its number and
    // the next one takes another, so gaps in REC_MASTER_SER are normal.
    SqlPrepare<PurchaseRecordDbError>(
        query, QStringLiteral("SELECT GEN_ID(gen_master_ser, 1) FROM RDB$DATABASE"));
    SqlExec<PurchaseRecordDbError>(query);
    if (!query.next())
        throw PurchaseRecordDbError(SqlFailureText(query, QStringLiteral("gen_master_ser")));
    answer.recMasterSer = query.value(0).toLongLong();
    query.finish();

    QStringList columns { QStringLiteral("REC_MASTER_SER"), QStringLiteral("SEND_MASTER_SER") };
    QVariantList values { answer.recMasterSer, masterSer };
    if (reply.isObject) {
        for (const ReceptionReply::Member &member : reply.members) {
            columns << member.column;
            // Width is counted in code points, not UTF-16 units: a character such as U+20BB7 has
            // QString size 2 but counts as 1 here.
            if (member.value && member.value->toUcs4().size() > member.width) {
                // A cut value would be a false one: the column stays empty and the defect is told.
                answer.defects << QStringLiteral("応答の %1 が長すぎます（%2 文字、最大 %3 文字）")
                                      .arg(member.name)
                                      .arg(member.value->toUcs4().size())
                                      .arg(member.width);
                values << nullText();
            } else {
                values << (member.value ? QVariant(*member.value) : nullText());
            }
        }
    }
    SqlPrepare<PurchaseRecordDbError>(query, SqlInsertStatement(QStringLiteral("REC_HEADER_TABLE"), columns));
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    SqlExec<PurchaseRecordDbError>(query);

    constexpr int kErrorCodeWidth = 20;
    SqlPrepare<PurchaseRecordDbError>(query,
        QStringLiteral(
            "INSERT INTO REC_DETAILS_TABLE (REC_MASTER_SER, DETAILNO, ERR_CODE) VALUES (?, ?, ?)"));
    for (qsizetype i = 0; i < reply.details.size(); ++i) {
        const ReceptionReply::Detail &detail = reply.details.at(i);
        QVariant code = detail.errorCode ? QVariant(*detail.errorCode) : nullText();
        // A code of, say, 21 characters costs only the code: its row is still inserted with
        // ERR_CODE null, so there is one row for each detail of the reply.
        if (detail.errorCode && detail.errorCode->toUcs4().size() > kErrorCodeWidth) {
            answer.defects << QStringLiteral("応答の details[%1] の errorCode が長すぎます（%2 文字）")
                                  .arg(i)
                                  .arg(detail.errorCode->toUcs4().size());
            code = nullText();
        }
        query.bindValue(0, answer.recMasterSer);
        query.bindValue(
            1, detail.detailNo ? QVariant(*detail.detailNo) : QVariant(QMetaType::fromType<int>()));
        query.bindValue(2, code);
        SqlExec<PurchaseRecordDbError>(query);
    }

    // In the same transaction as the answer rows, so both are stored or neither. Changed and
    // Missing are return values, not exceptions, so the commit still keeps the answer rows then.
    answer.match = markRecord(posted, { QString::number(status), now, answer.recentResult, true });
    answer.recordMarked = IsMarked(answer.match);
    transaction.commit();
    return answer;
}

RecordMatch PurchaseRecordAnswerStore::markStatus(
    const PostedRecord &posted, int status, bool testEndpoint, const QDateTime &now)
{
    if (status < 0)
        return RecordMatch::NotTried;
    if (status > 999)
        throw AppError(QStringLiteral("HTTP の状態 %1 は記録できません").arg(status));
    // At most three characters reach HTTP_STATUS: 0 becomes "---", 503 becomes "503". The false at
    // the end leaves COPY alone; only a stored reply sets it to '0'.
    const State state { status == 0 ? QStringLiteral("---") : QString::number(status), now,
        withTestMark(QStringLiteral("待機"), testEndpoint), false };
    return RetryingConflicts(kConflictTries, [&] {
        Transaction transaction(m_db);
        const RecordMatch match = markRecord(posted, state);
        transaction.commit();
        return match;
    });
}

RecordMatch PurchaseRecordAnswerStore::markRecord(const PostedRecord &posted, const State &state)
{
    // Any update of the row moves its version, the headquarters copy's mark too.
    if (updateRecord(posted.masterSer, &posted.headerVersion, state))
        return RecordMatch::SameVersion;

    // Locked, the row cannot change between the comparison and the update.
    std::optional<PurchaseRecord> stored;
    // The store is given this connection's name, so its read and lock belong to the open
    // transaction. Its AppError is rethrown as PurchaseRecordDbError because RetryingConflicts
    // catches only that type; otherwise a lock conflict here would not be tried again.
    try {
        stored = PurchaseRecordStore(m_db.connectionName(), DbMode::MainPc).readLocked(posted.masterSer);
    } catch (const AppError &error) {
        throw PurchaseRecordDbError(error.message());
    }
    if (!stored)
        return RecordMatch::Missing;
    bool same = false;
    try {
        same = PurchaseRecordRequest::build(*stored, posted.senderId) == posted.request;
    } catch (const AppError &) {
        same = false; // another sender id, or a column the request needs emptied: other content
    }
    if (!same)
        return RecordMatch::Changed;
    // The version is left out because the first update has shown that it no longer matches; the
    // lock protects the row instead. The row has just been read under that lock, so finding none
    // to update is an error.
    if (!updateRecord(posted.masterSer, nullptr, state))
        throw PurchaseRecordDbError(QStringLiteral("送信データ %1 を更新できません").arg(posted.masterSer));
    return RecordMatch::SameRequest;
}

// Returns whether a row was updated. With a version given, false means the row was saved again or
// deleted since, and markRecord finds out which.
bool PurchaseRecordAnswerStore::updateRecord(
    qint64 masterSer, const qint64 *headerVersion, const State &state)
{
    QString statement
        = QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = :status, HTTP_TIMESTAMP = :now, "
                         "RECENT_RESULT = :recent");
    if (state.resetCopy)
        statement += QStringLiteral(", COPY = '0'");
    statement += QStringLiteral(" WHERE MASTER_SER = :key");
    if (headerVersion)
        statement += QStringLiteral(" AND RDB$RECORD_VERSION = :version");
    QSqlQuery query(m_db);
    SqlPrepare<PurchaseRecordDbError>(query, statement);
    query.bindValue(QStringLiteral(":status"), state.status);
    query.bindValue(QStringLiteral(":now"), state.now);
    query.bindValue(QStringLiteral(":recent"), state.recentResult);
    query.bindValue(QStringLiteral(":key"), masterSer);
    if (headerVersion)
        query.bindValue(QStringLiteral(":version"), *headerVersion);
    SqlExec<PurchaseRecordDbError>(query);
    // Qt gives -1 when the number of rows cannot be determined; that counts as no hit.
    return query.numRowsAffected() > 0;
}
