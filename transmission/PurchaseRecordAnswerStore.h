#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct PurchaseRecord;
struct ReceptionReply;

// A record as it went out: what its answer is checked against before the answer marks it.
struct PostedRecord {
    qint64 masterSer = 0;
    qint64 headerVersion = 0; // RDB$RECORD_VERSION of the header row read for the post
    QByteArray request; // the request text posted
    QString senderId; // the configured sender id it was built with

    // The request of a record read by PurchaseRecordStore::nextToSend; raises as
    // PurchaseRecordRequest::build.
    static PostedRecord of(const PurchaseRecord &record, const QString &senderId);
};

// How an answer found the record it answers.
enum class RecordMatch {
    NotTried, // nothing to write (one of the program's own result codes)
    SameVersion, // not saved again since it was read for the post: marked
    SameRequest, // saved again (the headquarters copy's mark), still making the request posted: marked
    Changed, // saved again with other content: left as it is, to be sent again
    Missing, // deleted meanwhile: nothing marked
};

inline bool IsMarked(RecordMatch match)
{
    return match == RecordMatch::SameVersion || match == RecordMatch::SameRequest;
}

struct PurchaseRecordAnswer {
    // Key of the REC_HEADER_TABLE row written.
    qint64 recMasterSer = 0;
    RecordMatch match = RecordMatch::NotTried;
    // False when the record was saved with other content (or deleted) while it was being posted;
    // the record was then left as it was, to be sent again.
    bool recordMarked = false;
    // The RECENT_RESULT value of the answer ("OK", "NG", "!!", "TEST!" in front on the test endpoint).
    QString recentResult;
    // What of the reply could not be stored (never its values); empty when it was stored whole.
    QStringList defects;
};

// Writes the service's answers to a purchase record: the answer rows and the record's
// transmission state, each answer in one transaction of its own on the given connection.
// An answer marks the record only when it answers what is stored: the header row still has the
// version read for the post, or, moved by a save meanwhile, the row (then locked) with its detail
// rows still makes the request that was posted. Otherwise the record stays as it is, to be sent
// again; the answer rows are written either way.
class PurchaseRecordAnswerStore {
public:
    explicit PurchaseRecordAnswerStore(const QSqlDatabase &db);

    // A 201 or 470 answer. The REC_HEADER_TABLE row is always written (with the reply members that
    // could be read, the two keys alone when the body is no JSON object), a REC_DETAILS_TABLE row
    // for each element of "details", and the record gets the status, the time and the result.
    // A lock or update conflict (the headquarters copy's mark, a registration) rolls back and runs
    // the transaction again, up to kConflictTries times. Raises PurchaseRecordDbError (rolled back)
    // when the database fails, or the conflict lasts.
    PurchaseRecordAnswer storeReply(const PostedRecord &posted, int status, const QByteArray &body,
        bool testEndpoint, const QDateTime &now = QDateTime::currentDateTime());

    // Any other HTTP status (0: none came back): status, time and "待機". Negative result codes
    // change nothing (NotTried). Conflicts are run again as for storeReply. Raises
    // PurchaseRecordDbError.
    RecordMatch markStatus(const PostedRecord &posted, int status, bool testEndpoint,
        const QDateTime &now = QDateTime::currentDateTime());

    // The RECENT_RESULT of a reply: "!!" for a warning code, else "OK" for result "OK", else "NG".
    static QString replyResult(bool hasWarning, bool resultOk, bool testEndpoint);

    static constexpr int kConflictTries = 5;

private:
    struct State {
        QString status;
        QDateTime now;
        QString recentResult;
        bool resetCopy = false;
    };
    PurchaseRecordAnswer storeReplyOnce(const PostedRecord &posted, int status, const ReceptionReply &reply,
        bool testEndpoint, const QDateTime &now);
    // Inside the open transaction.
    RecordMatch markRecord(const PostedRecord &posted, const State &state);
    bool updateRecord(qint64 masterSer, const qint64 *headerVersion, const State &state);

    QSqlDatabase m_db;
};
