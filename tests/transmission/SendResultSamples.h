#pragma once

#include "PurchaseRecordSamples.h"
#include "testsupport/TestDatabase.h"

#include <QVariantMap>

// Records of the send-result list for its tests: one purchase record and its goods lines.
namespace SendResultSamples {

inline const QDate kDay(2024, 5, 10);
inline const QDateTime kNow(kDay, QTime(15, 0));

struct Line {
    QString name;
    QString jan = QStringLiteral("4901234567894");
};

// Stores a record under `key` with the send number, overrides of its columns and its goods lines;
// false with the database's error on failure.
inline bool store(TestDatabase &db, qlonglong key, const QString &sendNo, const QVariantMap &columns = {},
    const QList<Line> &lines = {})
{
    QVariantMap header = PurchaseRecordSamples::baseHeader();
    header.insert(QStringLiteral("MASTER_SER"), key);
    header.insert(QStringLiteral("SENDNO"), sendNo);
    header.insert(QStringLiteral("SELLDATE"), kDay);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        header.insert(it.key(), it.value());
    if (!db.insert(QStringLiteral("HEADER_TABLE"), header))
        return false;
    int serial = 0;
    for (const Line &line : lines) {
        ++serial;
        QVariantMap detail = PurchaseRecordSamples::baseDetail(serial);
        detail.insert(QStringLiteral("DETAILS_SER"), key * 10 + serial);
        detail.insert(QStringLiteral("MASTER_SER"), key);
        detail.insert(QStringLiteral("SENDNO"), sendNo);
        detail.insert(QStringLiteral("GOODS_NAME"), line.name);
        detail.insert(QStringLiteral("JANCODE"), line.jan);
        detail.insert(QStringLiteral("PRICE"), 1000 * serial);
        if (!db.insert(QStringLiteral("DETAILS_TABLE"), detail))
            return false;
    }
    return true;
}

inline const QString kClear = QStringLiteral(
    "DELETE FROM REC_DETAILS_TABLE; DELETE FROM REC_HEADER_TABLE; DELETE FROM DETAILS_TABLE; "
    "DELETE FROM HEADER_TABLE; DELETE FROM ERROR_TABLE; DELETE FROM HTTP_STATUS_TABLE; "
    "INSERT INTO HTTP_STATUS_TABLE VALUES ('---', '未送信'); "
    "INSERT INTO HTTP_STATUS_TABLE VALUES ('201', '受付済'); "
    "INSERT INTO HTTP_STATUS_TABLE VALUES ('470', '要修正')");

} // namespace SendResultSamples
