#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct PurchaseRecordAnswer {
    // Key of the REC_HEADER_TABLE row written.
    qint64 recMasterSer = 0;
    // False when the record's status was changed while it was being posted (a modification saved
    // meanwhile); the record was then left as it was, to be sent again.
    bool recordMarked = false;
    // The RECENT_RESULT value of the answer ("OK", "NG", "!!", "TEST!" in front on the test endpoint).
    QString recentResult;
    // What of the reply could not be stored (never its values); empty when it was stored whole.
    QStringList defects;
};

// Writes the service's answers to a purchase record: the answer rows and the record's
// transmission state, each answer in one transaction of its own on the given connection. The
// record is updated only while its key and the status read before the post still match.
class PurchaseRecordAnswerStore {
public:
    explicit PurchaseRecordAnswerStore(const QSqlDatabase &db);

    // A 201 or 470 answer. The REC_HEADER_TABLE row is always written (with the reply members that
    // could be read, the two keys alone when the body is no JSON object), a REC_DETAILS_TABLE row
    // for each element of "details", and the record gets the status, the time and the result.
    // Raises PurchaseRecordDbError (rolled back) when the database fails.
    PurchaseRecordAnswer storeReply(qint64 masterSer, const QString &statusBefore, int status,
        const QByteArray &body, bool testEndpoint, const QDateTime &now = QDateTime::currentDateTime());

    // Any other HTTP status (0: none came back): status, time and "待機". Negative result codes
    // change nothing. Returns whether the record was marked; raises PurchaseRecordDbError.
    bool markStatus(qint64 masterSer, const QString &statusBefore, int status, bool testEndpoint,
        const QDateTime &now = QDateTime::currentDateTime());

    // The RECENT_RESULT of a reply: "!!" for a warning code, else "OK" for result "OK", else "NG".
    static QString replyResult(bool hasWarning, bool resultOk, bool testEndpoint);

private:
    QSqlDatabase m_db;
};
