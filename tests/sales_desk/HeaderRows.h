/*
 * Writes one header row straight into a test database, without the record store and without detail
 * lines. The caller's key and sale day also feed other columns, and the rest are fixed, so rows
 * differ only by what the caller passes. The result is that of the database helper's insert.
 */
#pragma once

#include "testsupport/TestDatabase.h"

#include <QDate>
#include <QVariantMap>

// Inserts a purchase record with the given key, sale day and transmission state, every other
// required column filled with a plain value.
inline bool InsertHeaderRow(
    TestDatabase &db, qint64 masterSer, const QDate &sellDate, const QVariant &httpStatus)
{
    // Serves as both SENDERID and SHOPID, so all rows share one sender and shop.
    const QString id = QStringLiteral("123456789012345678901");
    // SENDNO is the key padded with zeros to 17 digits: key 42 becomes fifteen zeros and 42, so
    // distinct keys get distinct numbers. LANDDATE is the day before the sale, which keeps the
    // landing earlier for whatever day is passed.
    return db.insert(QStringLiteral("HEADER_TABLE"),
        QVariantMap {
            { QStringLiteral("MASTER_SER"), masterSer },
            { QStringLiteral("SENDERID"), id },
            { QStringLiteral("SENDERIDTYPE"), QStringLiteral("1") },
            { QStringLiteral("SENDNO"), QStringLiteral("%1").arg(masterSer, 17, 10, QLatin1Char('0')) },
            { QStringLiteral("PROCEDURESID"), QStringLiteral("1") },
            { QStringLiteral("VERSION_"), QStringLiteral("100") },
            { QStringLiteral("NAME"), QStringLiteral("TARO YAMADA") },
            { QStringLiteral("NATION"), QStringLiteral("USA") },
            { QStringLiteral("BIRTH"), QDate(1980, 1, 1) },
            { QStringLiteral("STATUS"), QStringLiteral("01") },
            { QStringLiteral("LANDDATE"), sellDate.addDays(-1) },
            { QStringLiteral("DOCTYPE"), QStringLiteral("1") },
            { QStringLiteral("SHOPID"), id },
            { QStringLiteral("SHOPNAME"), QStringLiteral("店") },
            { QStringLiteral("SHOPPLACE"), QStringLiteral("東京") },
            { QStringLiteral("BIZNAME"), QStringLiteral("会社") },
            { QStringLiteral("BIZPLACE"), QStringLiteral("東京") },
            { QStringLiteral("SELLDATE"), sellDate },
            { QStringLiteral("TRANSORNOT"), QStringLiteral("0") },
            { QStringLiteral("GENERALTOTAL"), 1000 },
            { QStringLiteral("CONSUMTOTAL"), 0 },
            { QStringLiteral("LQEXEMPTORNOT"), QStringLiteral("0") },
            { QStringLiteral("HTTP_STATUS"), httpStatus },
        });
}
