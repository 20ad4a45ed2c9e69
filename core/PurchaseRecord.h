#pragma once

#include <QList>
#include <QVariantMap>

// One purchase record as stored: the HEADER_TABLE row and its DETAILS_TABLE rows (in SERIAL
// order), each a map from column name (upper case, as in the tables) to value; a missing or
// null value is NULL in the table. CHAR values read back keep the table's blank padding.
struct PurchaseRecord {
    QVariantMap header;
    QList<QVariantMap> details;
};
