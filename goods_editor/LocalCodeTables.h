#pragma once

#include "shared/LiquorTaxBand.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

struct CodeAndName {
    QString code;
    QString name;
};

// The goods editor's reads of Kestrel's local database (kstlIBDb): it only reads the goods types,
// liquor applicability, liquor item codes and liquor-tax rates, and never writes there. Each read
// runs in its own transaction; a failed statement rolls back and raises AppError.
class LocalCodeTables {
public:
    explicit LocalCodeTables(QString connectionName);

    // True when the connection is open and answers; it is not reopened.
    bool answersProbe() const;

    QList<CodeAndName> goodsTypes(); // by GOODSTYPE_CODE
    QList<CodeAndName> lqIndividuals(); // by LQINDIVIDUAL_CODE
    QList<CodeAndName> lqCodes(); // in the database's order
    // LQTAX_DATA_DATE of the first row of LQRATE_TABLE; none when the table is empty.
    std::optional<QDate> firstLqTaxDataDate();
    // The bands of one item code, in the database's order.
    QList<LiquorTaxBand> lqTaxBands(const QString &lqCode);

private:
    QSqlDatabase database() const;
    QList<CodeAndName> codesAndNames(const QString &statement);

    QString m_connectionName;
};
