#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One liquor-tax rate band of LQRATE_TABLE of the local database: for min <= degree < max the rate
// is baseRate + progressiveRate × (whole degrees − threshold) yen per kilolitre.
struct LiquorTaxBand {
    QString lqCode;
    int alcoholMin = 0;
    int alcoholMax = 0;
    int threshold = 0;
    int progressiveRate = 0;
    int baseRate = 0;
    QDate dataDate;
};

// The bands of one item code, in the database's order, read in a transaction of their own.
// Raises AppError when the statement fails (rolled back).
QList<LiquorTaxBand> ReadLiquorTaxBands(QSqlDatabase db, const QString &lqCode);
