#pragma once

#include "core/PurchaseRecord.h"

#include <QByteArray>
#include <QList>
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
    static QByteArray build(const PurchaseRecord &record, const QString &configuredSenderId);

    // Trailing spaces and control characters removed; a NULL value reads as empty text.
    static QString trimmedRight(const QString &text);
};
