/*
 * Builds a sample sale in memory, stores it through the record store and then sets its status by a
 * direct update. A test can pass its own changed record to be stored instead, and gets back the
 * two values that identify the stored row. The cancellation variant starts from the same sale and
 * is only built, not stored. Header totals and detail lines are written out separately, so a
 * change to one must be carried over to the other.
 */
#pragma once

#include "core/PurchaseRecordStore.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>
#include <QVariantMap>

// Stored purchase records for the recall tests: a sale of two lines (camera 1 × 12,000 and sake
// 2 × 1,500 = 3,000 with its bottles), written by the record store and then given a status.
namespace RecallSamples {

// Only NOTE varies between calls. MASTER_SER and SENDNO are left out here; store() reads them from
// the header once the record has been stored.
inline PurchaseRecord sale(const QString &note = QStringLiteral("ABC"))
{
    PurchaseRecord record;
    record.header = {
        { QStringLiteral("SENDERID"), QStringLiteral("123456789012345678901") },
        { QStringLiteral("SENDERIDTYPE"), QStringLiteral("0") },
        { QStringLiteral("PROCEDURESID"), QStringLiteral("A") },
        { QStringLiteral("VERSION_"), QStringLiteral("1") },
        { QStringLiteral("NAME"), QStringLiteral("JOHN SMITH") },
        { QStringLiteral("NATION"), QStringLiteral("USA") },
        { QStringLiteral("BIRTH"), QDate(1980, 5, 17) },
        { QStringLiteral("STATUS"), QStringLiteral("11") },
        { QStringLiteral("LANDDATE"), QDate(2024, 4, 20) },
        { QStringLiteral("DOCTYPE"), QStringLiteral("1") },
        { QStringLiteral("PASSPORTNO"), QStringLiteral("TR1234567") },
        { QStringLiteral("PORTTYPE"), QStringLiteral("1") },
        { QStringLiteral("DEPARTDATE"), QDate(2024, 5, 20) },
        { QStringLiteral("PORT"), QStringLiteral("NRT") },
        { QStringLiteral("VEHICLE"), QStringLiteral("JL005") },
        { QStringLiteral("SHOPID"), QStringLiteral("987654321098765432109") },
        { QStringLiteral("SHOPTYPE"), QStringLiteral("0") },
        { QStringLiteral("SHOPNAME"), QStringLiteral("免税店ケストレル") },
        { QStringLiteral("SHOPPLACE"), QStringLiteral("東京都千代田区1-1") },
        { QStringLiteral("BIZNAME"), QStringLiteral("株式会社ケストレル") },
        { QStringLiteral("BIZPLACE"), QStringLiteral("麹町税務署") },
        { QStringLiteral("SELLDATE"), QDate(2024, 5, 1) },
        { QStringLiteral("SELLTIME"), QTime(14, 30) },
        { QStringLiteral("RECEIPTNO"), QStringLiteral("R-001") },
        { QStringLiteral("TRANSORNOT"), QStringLiteral("0") },
        { QStringLiteral("GENERALTOTAL"), 12000 },
        { QStringLiteral("CONSUMTOTAL"), 3000 },
        { QStringLiteral("LQEXEMPTORNOT"), QStringLiteral("1") },
        { QStringLiteral("LQTOTAL"), 3000 },
        { QStringLiteral("LQTOTALNUM"), 2 },
        { QStringLiteral("NOTE"), note },
    };
    // The general goods line: its PRICE alone makes up GENERALTOTAL. The numeric liquor columns
    // are zero and LQCODE is absent.
    record.details << QVariantMap {
        { QStringLiteral("SERIAL"), 1 },
        { QStringLiteral("GOODSTYPE"), QStringLiteral("1") },
        { QStringLiteral("GOODS_NAME"), QStringLiteral("カメラ") },
        { QStringLiteral("JANCODE"), QStringLiteral("4901234567894") },
        { QStringLiteral("NUMBER"), 1 },
        { QStringLiteral("UNIT"), QStringLiteral("個") },
        { QStringLiteral("UNITPRICE"), 12000 },
        { QStringLiteral("PRICE"), 12000 },
        { QStringLiteral("REDUCED"), QStringLiteral("0") },
        { QStringLiteral("LQINDIVIDUAL"), QStringLiteral("0") },
        { QStringLiteral("LQALCOHOL"), 0 },
        { QStringLiteral("LQTAXRATE"), 0 },
        { QStringLiteral("LQCAPACITY"), 0 },
        { QStringLiteral("LQNUMBER"), 0 },
    };
    // This line's 3,000 counts in both CONSUMTOTAL and LQTOTAL, and its LQNUMBER of 2 is the
    // header's LQTOTALNUM. It has no JANCODE, so the sample also covers a line without that
    // column.
    record.details << QVariantMap {
        { QStringLiteral("SERIAL"), 2 },
        { QStringLiteral("GOODSTYPE"), QStringLiteral("2") },
        { QStringLiteral("GOODS_NAME"), QStringLiteral("日本酒") },
        { QStringLiteral("NUMBER"), 2 },
        { QStringLiteral("UNIT"), QStringLiteral("本") },
        { QStringLiteral("UNITPRICE"), 1500 },
        { QStringLiteral("PRICE"), 3000 },
        { QStringLiteral("REDUCED"), QStringLiteral("1") },
        { QStringLiteral("LQINDIVIDUAL"), QStringLiteral("1") },
        { QStringLiteral("LQCODE"), QStringLiteral("001") },
        { QStringLiteral("LQALCOHOL"), 15 },
        { QStringLiteral("LQTAXRATE"), 100000 },
        { QStringLiteral("LQCAPACITY"), 720 },
        { QStringLiteral("LQNUMBER"), 2 },
    };
    return record;
}

// Stores the record on the connection and gives it `status`; returns its MASTER_SER and SENDNO.
inline std::pair<QString, QString> store(
    const QString &connection, const QString &status, PurchaseRecord record = sale())
{
    // The record was taken by value, so the key and number it gains here do not reach the caller's
    // own copy; they come back only through the returned pair.
    PurchaseRecordStore store(connection, DbMode::MainPc);
    store.storeNew(record);
    const QVariant key = record.header.value(QStringLiteral("MASTER_SER"));
    // The false keeps this lookup from opening the connection, so the name must belong to one that
    // is already open.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update HEADER_TABLE set HTTP_STATUS = ? where MASTER_SER = ?"));
    // Placeholders are filled by position: the status has to be bound before the key.
    update.addBindValue(status);
    update.addBindValue(key);
    update.exec();
    db.commit();
    return { key.toString(), record.header.value(QStringLiteral("SENDNO")).toString() };
}

// The record as a cancellation record of it would be stored: negative amounts and totals.
inline PurchaseRecord cancellationRecord()
{
    PurchaseRecord record = sale();
    // Amounts change sign and everything else, NOTE included, stays as in the sale: GENERALTOTAL
    // 12000 becomes -12000 and LQTOTALNUM 2 becomes -2.
    for (const char *column : { "GENERALTOTAL", "CONSUMTOTAL", "LQTOTAL", "LQTOTALNUM" })
        record.header[QString::fromLatin1(column)]
            = -record.header.value(QString::fromLatin1(column)).toInt();
    // UNITPRICE stays positive so that quantity times unit price still gives the line's price: -2
    // × 1,500 = -3,000 for the sake. The camera's LQNUMBER of 0 remains 0. The loop needs the
    // reference, or it would change copies.
    for (QVariantMap &line : record.details) {
        for (const char *column : { "NUMBER", "PRICE", "LQNUMBER" })
            line[QString::fromLatin1(column)] = -line.value(QString::fromLatin1(column)).toInt();
    }
    return record;
}

} // namespace RecallSamples
