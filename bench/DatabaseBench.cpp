// kestrel_db_bench [records] [folder]
// Fills a new embedded kstl.gdb with purchase records (one goods line each; nearly all accepted,
// about a thousand a day) and times the selections that the sales desk runs on it against a
// primary-key lookup in the same run.

#include "core/PurchaseRecordStore.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kPerDay = 1000;
const QDate kFirstDay(2022, 1, 1);

void run(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw AppError(query.lastError().text());
}

// Rows are made inside the engine, a block at a time: the load is not what is measured.
void fill(QSqlDatabase db, int records)
{
    const int block = 50000;
    for (int from = 0; from < records; from += block) {
        const int to = std::min(records, from + block);
        run(db,
            QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = %1; DECLARE d DATE; DECLARE k BIGINT; "
                           "DECLARE s CHAR(17); "
                           "DECLARE st CHAR(3); BEGIN WHILE (i < %2) DO BEGIN "
                           "d = DATE '%3' + (i / %4); "
                           "k = CAST(d - DATE '1899-12-30' AS BIGINT) * 10000000 + i; "
                           "s = REPLACE(CAST(d AS VARCHAR(10)), '-', '') || LPAD(MOD(i, %4) / 100, 2, '0') "
                           "|| '0000' || LPAD(MOD(i, 1000), 3, '0'); "
                           "st = CASE WHEN MOD(i, 20011) = 7 THEN '---' WHEN MOD(i, 20011) = 8 THEN 'R--' "
                           "WHEN MOD(i, 20011) = 9 THEN '503' "
                           "WHEN MOD(i, 997) = 3 THEN '470' ELSE '201' END; "
                           "INSERT INTO HEADER_TABLE (MASTER_SER, SENDERID, SENDERIDTYPE, SENDNO, "
                           "PROCEDURESID, VERSION_, NAME, NATION, "
                           "BIRTH, STATUS, LANDDATE, DOCTYPE, PASSPORTNO, SHOPID, SHOPTYPE, SHOPNAME, "
                           "SHOPPLACE, BIZNAME, BIZPLACE, SELLDATE, "
                           "SELLTIME, TRANSORNOT, GENERALTOTAL, CONSUMTOTAL, LQEXEMPTORNOT, HTTP_STATUS, "
                           "HTTP_TIMESTAMP, RECENT_RESULT, COPY) "
                           "VALUES (:k, '123456789012345678901', '0', :s, 'A', '1', 'JOHN SMITH', 'USA', "
                           "DATE '1980-01-01', '11', :d, '1', "
                           "'TR' || LPAD(:i, 7, '0'), '987654321098765432109', '0', 'SHOP', 'TOKYO', 'BIZ', "
                           "'OFFICE', :d, TIME '12:00:00', '0', "
                           "10000, 0, '0', :st, CASE WHEN :st = '---' THEN NULL ELSE CAST(:d AS TIMESTAMP) "
                           "END, 'OK', '1'); "
                           "INSERT INTO DETAILS_TABLE (MASTER_SER, SERIAL, GOODSTYPE, GOODS_NAME, JANCODE, "
                           "NUMBER, UNIT, UNITPRICE, PRICE, "
                           "REDUCED, LQINDIVIDUAL, SENDNO) VALUES (:k, 1, '1', 'GOODS', '4901234567894', 1, "
                           "'PC', 10000, 10000, '0', '0', :s); "
                           "i = i + 1; END END")
                .arg(from)
                .arg(to)
                .arg(kFirstDay.toString(Qt::ISODate))
                .arg(kPerDay));
        std::printf("  %d records\r", to);
        std::fflush(stdout);
    }
    std::printf("\n");
}

struct Timing {
    double millisecondsPerRun = 0;
    qint64 rows = 0;
};

Timing measure(
    QSqlDatabase db, const QString &statement, int runs, const std::function<QVariantList(int)> &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw AppError(query.lastError().text());
    Timing timing;
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        const QVariantList bound = values(run);
        for (int i = 0; i < bound.size(); ++i)
            query.bindValue(i, bound.at(i));
        if (!query.exec())
            throw AppError(query.lastError().text());
        while (query.next())
            ++timing.rows;
    }
    timing.millisecondsPerRun = double(timer.nsecsElapsed()) / 1e6 / runs;
    timing.rows /= runs;
    return timing;
}

QString dayOf(int record)
{
    return kFirstDay.addDays(record / kPerDay).toString(QStringLiteral("yyyyMMdd"));
}

void report(const char *name, const Timing &timing, const Timing &key)
{
    const double perRow = timing.millisecondsPerRun / double(std::max<qint64>(1, timing.rows));
    std::printf("%-44s %9.3f ms  %6lld rows  %7.1f x key lookup  %6.3f ms a row (%.1f x)\n", name,
        timing.millisecondsPerRun, static_cast<long long>(timing.rows),
        timing.millisecondsPerRun / key.millisecondsPerRun, perRow, perRow / key.millisecondsPerRun);
}

void bench(QSqlDatabase db, int records)
{
    QRandomGenerator random(4711);
    auto anyRecord = [&random, records] { return int(random.bounded(records)); };
    auto keyOf = [](int record) {
        return PurchaseRecordStore::masterSerOf(
            PurchaseRecordStore::daySerial(kFirstDay.addDays(record / kPerDay)), record);
    };
    auto sendNoOf = [](int record) {
        const QString s = dayOf(record)
            + QStringLiteral("%1").arg((record % kPerDay) / 100, 2, 10, QLatin1Char('0'))
            + QStringLiteral("0000") + QStringLiteral("%1").arg(record % 1000, 3, 10, QLatin1Char('0'));
        return s.left(17);
    };
    const QDateTime cutoff = QDateTime(kFirstDay.addDays(records / kPerDay + 1), QTime(0, 0));

    db.transaction();
    const Timing key = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE MASTER_SER = ?"), 2000,
        [&](int) { return QVariantList { keyOf(anyRecord()) }; });
    const Timing sender = measure(db,
        QStringLiteral("SELECT * FROM HEADER_TABLE WHERE ") + PurchaseRecordStore::pendingCondition()
            + QStringLiteral(" AND (HTTP_TIMESTAMP IS NULL OR HTTP_TIMESTAMP < ?)"),
        200, [&](int) { return QVariantList { cutoff }; });
    const Timing senderNaive = measure(db,
        QStringLiteral("SELECT * FROM HEADER_TABLE WHERE HTTP_STATUS <> '201' AND HTTP_STATUS <> '470' "
                       "AND (HTTP_TIMESTAMP IS NULL OR HTTP_TIMESTAMP < ?)"),
        5, [&](int) { return QVariantList { cutoff }; });
    const Timing day = measure(
        db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE SENDNO >= ? AND SENDNO <= ?"), 200, [&](int) {
            const QString d = dayOf(anyRecord());
            return QVariantList { d + QStringLiteral("0000000"), d + QStringLiteral("2359999") };
        });
    const Timing dayCount = measure(db,
        QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE SENDNO >= ? AND SENDNO <= ?"), 200, [&](int) {
            const QString d = dayOf(anyRecord());
            return QVariantList { d + QStringLiteral("0000000"), d + QStringLiteral("2359999") };
        });
    const Timing sellDay = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE SELLDATE = ?"), 200,
        [&](int) { return QVariantList { kFirstDay.addDays(anyRecord() / kPerDay) }; });
    const Timing week = measure(db,
        QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE SELLDATE >= ? AND ")
            + PurchaseRecordStore::pendingCondition(),
        200, [&](int) { return QVariantList { kFirstDay.addDays(records / kPerDay - 7) }; });
    const Timing bySendNo = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE SENDNO = ?"), 2000,
        [&](int) { return QVariantList { sendNoOf(anyRecord()) }; });
    const Timing lines
        = measure(db, QStringLiteral("SELECT * FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL"),
            2000, [&](int) { return QVariantList { keyOf(anyRecord()) }; });
    db.commit();

    report("primary key (MASTER_SER = ?)", key, key);
    report("sender's selection (ranges of HTTP_STATUS)", sender, key);
    report("  the same written as <> '201' AND <> '470'", senderNaive, key);
    report("a day's records (SENDNO day range)", day, key);
    report("  the same counted only", dayCount, key);
    report("a sale day's records (SELLDATE = ?)", sellDay, key);
    report("unsent of the last week (count)", week, key);
    report("by SENDNO", bySendNo, key);
    report("goods lines of a record (DETAILS_IDX)", lines, key);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    try {
        PrepareFirebirdEnvironment(folder);
        const QString path = folder + QStringLiteral("/kstl.gdb");
        std::printf("creating %s\n", qPrintable(path));
        // Made like the program makes it, but writes stay unforced here: the load is not what is measured.
        CreateFirebirdDatabase(path, QStringLiteral("SYSDBA"), QString());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
            db.setDatabaseName(path);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!db.open())
                throw AppError(db.lastError().text());
            RunSqlScript(db, DatabaseScriptText(QStringLiteral("kstl.sql")));
            QElapsedTimer load;
            load.start();
            fill(db, records);
            std::printf("loaded %d records in %.1f s\n\nindex statistics as they stand after the load:\n",
                records, double(load.elapsed()) / 1000);
            bench(db, records);
            for (const char *index :
                { "HEADER_HTTP_STATUS_IDX", "HEADER_SENDNO_IDX", "HEADER_SELLDATE_IDX", "DETAILS_IDX" })
                run(db, QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index)));
            std::printf("\nafter SET STATISTICS on the indexes:\n");
            bench(db, records);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
