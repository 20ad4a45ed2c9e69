#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

// The request document of one purchase record: built from its HEADER_TABLE row and its
// DETAILS_TABLE rows (column name to value), members in the service's order, every value a string.
class PurchaseRecordRequest {
public:
    // Raises ESenderIDError before anything is built when the record's trimmed SENDERID is not
    // configuredSenderId, and AppError when a column the document needs is missing from a row.
    // The detail rows are written in SERIAL order whatever order they come in.
    static QByteArray build(
        const QVariantMap &header, const QList<QVariantMap> &details, const QString &configuredSenderId);
    static QByteArray build(
        const QSqlRecord &header, const QList<QSqlRecord> &details, const QString &configuredSenderId);

    // Checks the sender id, then reads the record's detail rows through db (ordered by SERIAL)
    // and builds the document. Raises PurchaseRecordDbError when the read fails.
    static QByteArray build(
        const QSqlDatabase &db, const QSqlRecord &header, const QString &configuredSenderId);

    // Trailing spaces and control characters removed; a NULL value reads as empty text.
    static QString trimmedRight(const QString &text);

    // Column name (upper case) to value.
    static QVariantMap toMap(const QSqlRecord &record);
};
