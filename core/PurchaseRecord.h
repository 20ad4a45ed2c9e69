#pragma once

#include <QList>
#include <QVariantMap>

// One purchase record as stored: the HEADER_TABLE row and its DETAILS_TABLE rows (in SERIAL
// order), each a map from column name (upper case, as in the tables) to value; a missing or
// null value is NULL in the table. CHAR values read back keep the table's blank padding.
struct PurchaseRecord {
    QVariantMap header;
    QList<QVariantMap> details;
    // RDB$RECORD_VERSION of the header row as PurchaseRecordStore::nextToSend read it: the number
    // of the transaction that wrote that version, so any later save of the row changes it. 0 when
    // the record was not read so.
    qint64 headerVersion = 0;
};
