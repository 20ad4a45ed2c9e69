/*
 * Builds the column maps of one sample purchase record, a header and its goods lines, for tests to
 * adapt and insert. Both functions return a new map on each call, so a test can change its own
 * without affecting others. Header and detail share MASTER_SER and SENDNO; whoever changes one of
 * these in the header must change it in the details too. An invalid QVariant stands for NULL.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>

// One purchase record as the database returns it: CHAR columns blank-padded, VARCHAR as stored.
namespace PurchaseRecordSamples {

// Text, as 21 digits do not fit a 64-bit integer.
inline const QString kSender = QStringLiteral("123456789012345678901");

// The total of 12000 matches exactly one baseDetail() line, 1 x 12000; a record with more lines
// needs its own total if the sum matters.
inline QVariantMap baseHeader()
{
    return {
        { "MASTER_SER", qlonglong(452920012345) },
        { "SENDERID", kSender },
        { "SENDERIDTYPE", "0" },
        { "SENDNO", "20240101090503007" },
        { "PROCEDURESID", "A" },
        { "VERSION_", "1  " },
        { "NAME", "TARO YAMADA" },
        { "NATION", "USA" },
        { "BIRTH", QDate(1980, 5, 17) },
        { "STATUS", "11" },
        { "LANDDATE", QDate(2024, 1, 1) },
        { "DOCTYPE", "1" },
        { "PASSPORTNO", "TK1234567" },
        { "LANDINGPERMITNO", QVariant() },
        { "PORTTYPE", "1" },
        { "DEPARTDATE", QVariant() },
        { "PORT", "NRT" },
        { "VEHICLE", QVariant() },
        { "SHOPID", "987654321098765432109" },
        { "SHOPTYPE", "0" },
        { "SUMORNOT", QVariant() },
        { "SHOPNAME", "ケストレル商店" },
        { "SHOPPLACE", "東京都千代田区1-2-3" },
        { "BIZNAME", "株式会社ケストレル" },
        { "BIZPLACE", "東京都" },
        { "SELLDATE", QDate(2024, 1, 2) },
        { "SELLTIME", QTime(9, 5, 3) },
        { "RECEIPTNO", "R-001     " },
        { "TRANSORNOT", "0" },
        { "TRANSNAME", QVariant() },
        { "GENERALTOTAL", 12000 },
        { "CONSUMTOTAL", 0 },
        { "LQEXEMPTORNOT", "0" },
        { "LQTOTAL", 0 },
        { "LQTOTALNUM", 0 },
        { "NOTE", QVariant() },
        { "HTTP_STATUS", "---" },
        { "HTTP_TIMESTAMP", QVariant() },
        { "RECENT_RESULT", QVariant() },
        { "COPY", "0" },
    };
}

inline QVariantMap baseDetail(int serial)
{
    // DETAILS_SER depends on the serial alone: serial 1 gives 101 in every record, so records
    // stored side by side need other values.
    return {
        { "DETAILS_SER", qlonglong(serial + 100) },
        { "MASTER_SER", qlonglong(452920012345) },
        { "SERIAL", serial },
        { "GOODSTYPE", "1" },
        { "GOODS_NAME", "カメラ" },
        { "JANCODE", "4901234567894" },
        { "NUMBER", 1 },
        { "UNIT", "個" },
        { "UNITPRICE", 12000 },
        { "PRICE", 12000 },
        { "REDUCED", "0" },
        { "LQINDIVIDUAL", "0" },
        { "LQCODE", QVariant() },
        { "LQALCOHOL", 0 },
        { "LQTAXRATE", 0 },
        { "LQCAPACITY", 0 },
        { "LQNUMBER", 0 },
        { "SENDNO", "20240101090503007" },
    };
}

} // namespace PurchaseRecordSamples
