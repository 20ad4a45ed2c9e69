/*
 * Fills test databases with purchase records and their answers, and turns tables into string lists
 * that a test can compare. The add functions start from the PurchaseRecordSamples maps, replace
 * what differs and stop at the first failed insert, leaving the rows already stored. The dump
 * queries take their column lists from HeadquartersCopy, so a comparison follows the columns the
 * copy itself names. Each query result goes through dump(), which sorts nothing: the order comes
 * from the query.
 */
#pragma once

#include "PurchaseRecordSamples.h"
#include "shared/SqlHelpers.h"
#include "testsupport/TestDatabase.h"
#include "transmission/HeadquartersCopy.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTime>
#include <QVariantMap>
#include <memory>

// Purchase records and answers for the headquarters copy and rebuild, and row dumps to compare.
namespace HeadquartersSamples {

// 120000000000000: the 12 stands above thirteen free decimal digits, so small numbers can be added
// for separate keys.
inline constexpr qint64 kShop12 = 12 * 10'000'000'000'000LL;

// The first value of a query without the driver's CHAR padding.
inline QString text(TestDatabase &db, const QString &select, const QVariantList &bound = {})
{
    return TrimCharPadding(db.value(select, bound).toString());
}

// A headquarters database of the local layout on the server, under its own file name.
inline std::unique_ptr<TestDatabase> makeHeadquarters(TestFirebirdServer &server, const QString &fileName)
{
    return std::make_unique<TestDatabase>(fileName,
        TestDatabase::Options { {}, {}, TestDatabase::scriptText(QStringLiteral("kstl.sql")), &server });
}

// A record of `lines` goods lines; `changes` replace header columns.
inline bool addRecord(TestDatabase &db, qint64 key, int lines, const QVariantMap &changes = {})
{
    // The key goes in before the changes, so a MASTER_SER among the changes wins in the header
    // while the goods lines keep `key`. Changes reach the header only: another SENDNO there leaves
    // the lines with the sample's number.
    QVariantMap header = PurchaseRecordSamples::baseHeader();
    header.insert(QStringLiteral("MASTER_SER"), qlonglong(key));
    for (auto it = changes.begin(); it != changes.end(); ++it)
        header.insert(it.key(), it.value());
    if (!db.insert(QStringLiteral("HEADER_TABLE"), header))
        return false;
    // Serials run from 1: two lines give 品物1 and 品物2, and 0 stores a header alone. The header's
    // totals are not recalculated.
    for (int serial = 1; serial <= lines; ++serial) {
        QVariantMap detail = PurchaseRecordSamples::baseDetail(serial);
        detail.remove(QStringLiteral("DETAILS_SER")); // the database gives it
        detail.insert(QStringLiteral("MASTER_SER"), qlonglong(key));
        detail.insert(QStringLiteral("GOODS_NAME"), QStringLiteral("品物%1").arg(serial));
        if (!db.insert(QStringLiteral("DETAILS_TABLE"), detail))
            return false;
    }
    return true;
}

// An answer to the record `key`, with one detail row per error code. No codes means RESULT "OK"
// and no detail rows; two codes mean "NG" and rows with DETAILNO 1 and 2. `sendKey` is a QVariant
// so that a test can also store NULL.
inline bool addAnswer(TestDatabase &db, qint64 key, const QVariant &sendKey, const QStringList &codes)
{
    const QVariantMap answer { { QStringLiteral("REC_MASTER_SER"), qlonglong(key) },
        { QStringLiteral("SEND_MASTER_SER"), sendKey },
        { QStringLiteral("SENDERID"), PurchaseRecordSamples::kSender },
        { QStringLiteral("SENDERIDTYPE"), QStringLiteral("0") },
        { QStringLiteral("SENDNO"), QStringLiteral("20240101090503007") },
        { QStringLiteral("PROCEDURESID"), QStringLiteral("A") },
        { QStringLiteral("VERSION_"), QStringLiteral("1") },
        { QStringLiteral("CHECKDATE"), QStringLiteral("20240102101112") },
        { QStringLiteral("RESULT"), codes.isEmpty() ? QStringLiteral("OK") : QStringLiteral("NG") },
        { QStringLiteral("RECEIVENO"), QStringLiteral("R0000000000000000001") },
        { QStringLiteral("COPY"), QVariant() } };
    if (!db.insert(QStringLiteral("REC_HEADER_TABLE"), answer))
        return false;
    for (int i = 0; i < codes.size(); ++i) {
        if (!db.insert(QStringLiteral("REC_DETAILS_TABLE"),
                { { QStringLiteral("REC_MASTER_SER"), qlonglong(key) }, { QStringLiteral("DETAILNO"), i + 1 },
                    { QStringLiteral("ERR_CODE"), codes.at(i) } }))
            return false;
    }
    return true;
}

// Every row of the query, its values joined by "|" (NULL as "<null>").
inline QStringList dump(TestDatabase &db, const QString &select)
{
    QStringList rows;
    QSqlQuery query(db.connection());
    // A failed query becomes a row of its own, so a comparison with expected rows fails showing
    // the database's text instead of looking like an empty table.
    if (!query.exec(select))
        return { QStringLiteral("error: ") + query.lastError().text() };
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant v = query.value(i);
            // NULL and an empty string stay distinct: the values A, NULL and "" give "A|<null>|".
            values << (v.isNull() ? QStringLiteral("<null>") : TrimCharPadding(v.toString()));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The rows a copy or a rebuild moves, in key order, DETAILS_SER left out.
inline QString headerDump()
{
    return QStringLiteral("SELECT MASTER_SER, %1, COPY FROM HEADER_TABLE ORDER BY MASTER_SER")
        .arg(HeadquartersCopy::headerColumns().join(QStringLiteral(", ")));
}
inline QString detailDump()
{
    // MASTER_SER repeats for each line of a record, so SERIAL is needed as second sort key to fix
    // the row order.
    return QStringLiteral("SELECT MASTER_SER, %1 FROM DETAILS_TABLE ORDER BY MASTER_SER, SERIAL")
        .arg(HeadquartersCopy::detailColumns().join(QStringLiteral(", ")));
}
inline QString answerDump()
{
    return QStringLiteral("SELECT REC_MASTER_SER, SEND_MASTER_SER, %1, COPY FROM REC_HEADER_TABLE ORDER BY "
                          "REC_MASTER_SER")
        .arg(HeadquartersCopy::answerColumns().join(QStringLiteral(", ")));
}
inline QString codeDump()
{
    // The columns are written out here; DETAILNO orders the codes within one answer.
    return QStringLiteral(
        "SELECT REC_MASTER_SER, DETAILNO, ERR_CODE FROM REC_DETAILS_TABLE ORDER BY REC_MASTER_SER, DETAILNO");
}

} // namespace HeadquartersSamples
