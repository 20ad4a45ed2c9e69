// kestrel_db_bench [--engine-default-cache] [--data FOLDER] [RECORDS...]
// Times the selections that the sales desk and the sender run on HEADER_TABLE, on embedded kstl.gdb
// files of the given sizes (100,000 and 1,000,000 records unless given), each against a primary-key
// lookup in the same run. Every file holds the same 150 waiting and 100 to-correct records; the rest
// are accepted, as in a shop that has sent for years. Files are made once and kept in FOLDER
// (default: a temporary one), named after the size and the table script, so a changed script makes
// new ones. With --engine-default-cache the engine keeps its own default page cache instead of ours.

#include "BenchDatabase.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/CloseQuestions.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ibase.h>

namespace {

constexpr int kPerDay = 1000;
constexpr int kWaiting = 150;
constexpr int kToCorrect = 100;
const QDate kFirstDay(2022, 1, 1);
const QString kConnection = QStringLiteral("bench");

QDate dayOf(int record)
{
    return kFirstDay.addDays(record / kPerDay);
}

qint64 keyOf(int record)
{
    return PurchaseRecordStore::masterSerOf(PurchaseRecordStore::daySerial(dayOf(record)), record);
}

// Rows are made inside the engine, a block at a time: the load is not what is measured. Waiting
// records are spread evenly over the file and cycle through the states a record waits in.
void fill(QSqlDatabase db, int records)
{
    const int waitingStep = records / kWaiting;
    const int correctStep = records / kToCorrect;
    const int block = 50000;
    for (int from = 0; from < records; from += block) {
        const int to = std::min(records, from + block);
        RunBenchStatement(db,
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE i INTEGER = %1; DECLARE d DATE; DECLARE k BIGINT; "
                "DECLARE s CHAR(17); DECLARE st CHAR(3); BEGIN WHILE (i < %2) DO BEGIN "
                "d = DATE '%3' + (i / %4); "
                "k = CAST(d - DATE '1899-12-30' AS BIGINT) * 10000000 + i; "
                "s = REPLACE(CAST(d AS VARCHAR(10)), '-', '') || LPAD(MOD(i, %4) / 100, 2, '0') "
                "|| '0000' || LPAD(MOD(i, 1000), 3, '0'); "
                "st = CASE WHEN MOD(i, %5) = 7 THEN DECODE(MOD(i / %5, 5), 0, '---', 1, 'R--', 2, '503', "
                "3, '200') WHEN MOD(i, %6) = 11 THEN '470' ELSE '201' END; "
                "INSERT INTO HEADER_TABLE (MASTER_SER, SENDERID, SENDERIDTYPE, SENDNO, PROCEDURESID, "
                "VERSION_, NAME, NATION, BIRTH, STATUS, LANDDATE, DOCTYPE, PASSPORTNO, SHOPID, SHOPTYPE, "
                "SHOPNAME, SHOPPLACE, BIZNAME, BIZPLACE, SELLDATE, SELLTIME, TRANSORNOT, GENERALTOTAL, "
                "CONSUMTOTAL, LQEXEMPTORNOT, HTTP_STATUS, HTTP_TIMESTAMP, RECENT_RESULT, COPY) "
                "VALUES (:k, '123456789012345678901', '0', :s, 'A', '1', 'JOHN SMITH', 'USA', "
                "DATE '1980-01-01', '11', :d, '1', 'TR' || LPAD(:i, 7, '0'), '987654321098765432109', '0', "
                "'SHOP', 'TOKYO', 'BIZ', 'OFFICE', :d, TIME '12:00:00', '0', 10000, 0, '0', :st, "
                "CASE WHEN :st IS NULL OR :st = '---' THEN NULL ELSE CAST(:d AS TIMESTAMP) END, 'OK', '1'); "
                "INSERT INTO DETAILS_TABLE (MASTER_SER, SERIAL, GOODSTYPE, GOODS_NAME, JANCODE, NUMBER, "
                "UNIT, UNITPRICE, PRICE, REDUCED, LQINDIVIDUAL, SENDNO) VALUES (:k, 1, '1', 'GOODS', "
                "'4901234567894', 1, 'PC', 10000, 10000, '0', '0', :s); "
                "i = i + 1; END END")
                .arg(from)
                .arg(to)
                .arg(kFirstDay.toString(Qt::ISODate))
                .arg(kPerDay)
                .arg(waitingStep)
                .arg(correctStep));
    }
    for (const char *index : { "HEADER_HTTP_STATUS_IDX", "HEADER_SENDNO_IDX", "HEADER_SELLDATE_IDX",
             "HEADER_COPY_IDX", "HEADER_WAITING_IDX", "DETAILS_IDX", "DETAILS_SENDNO_IDX" })
        RunBenchStatement(db, QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index)));
}

// The kept file of this size, made first when there is none.
QString databaseFile(const QString &folder, int records)
{
    return KeptBenchDatabase(folder, QStringLiteral("kstl-%1").arg(records),
        DatabaseScriptText(QStringLiteral("kstl.sql")) + QString::number(kWaiting),
        DatabaseScriptText(QStringLiteral("kstl.sql")), [records](QSqlDatabase db) { fill(db, records); });
}

// Pages the attachment has read from the operating system so far (not found in its page cache).
qint64 pageReads(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    isc_db_handle attachment = *static_cast<const isc_db_handle *>(handle.constData());
    const char items[] = { isc_info_reads, isc_info_end };
    char reply[32] {};
    ISC_STATUS_ARRAY status {};
    if (isc_database_info(status, &attachment, short(sizeof items), items, short(sizeof reply), reply) != 0
        || reply[0] != isc_info_reads)
        return 0;
    const short length = short(isc_vax_integer(reply + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(reply + 3), length);
}

struct Timing {
    double milliseconds = 0; // of one run
    qint64 rows = 0; // of one run
    double reads = 0; // pages read from the system, of one run
    double perRow() const { return milliseconds / double(std::max<qint64>(1, rows)); }
};

// A count's rows are the records it counts.
Timing measure(QSqlDatabase db, const QString &statement, int runs,
    const std::function<QVariantList(int)> &values, bool counts = false)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw AppError(query.lastError().text());
    Timing timing;
    const qint64 readsBefore = pageReads(db);
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        const QVariantList bound = values(run);
        for (int i = 0; i < bound.size(); ++i)
            query.bindValue(i, bound.at(i));
        if (!query.exec())
            throw AppError(query.lastError().text());
        while (query.next())
            timing.rows += counts ? query.value(0).toLongLong() : 1;
    }
    timing.milliseconds = double(timer.nsecsElapsed()) / 1e6 / runs;
    timing.reads = double(pageReads(db) - readsBefore) / runs;
    timing.rows /= runs;
    return timing;
}

Timing measureCall(QSqlDatabase db, int runs, const std::function<qint64()> &call)
{
    Timing timing;
    const qint64 readsBefore = pageReads(db);
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run)
        timing.rows += call();
    timing.milliseconds = double(timer.nsecsElapsed()) / 1e6 / runs;
    timing.reads = double(pageReads(db) - readsBefore) / runs;
    timing.rows /= runs;
    return timing;
}

void report(const char *name, const Timing &timing, const Timing &key)
{
    std::printf("  %-46s %9.3f ms %5lld rows %8.2f x a row by key %8.1f page reads\n", name,
        timing.milliseconds, static_cast<long long>(timing.rows), timing.perRow() / key.perRow(),
        timing.reads);
}

void bench(int records, const QString &path)
{
    QSqlDatabase db = AttachBenchDatabase(path, kConnection);
    QRandomGenerator random(4711);
    auto anyRecord = [&random, records] { return int(random.bounded(records)); };
    const QDateTime later(dayOf(records).addDays(1), QTime(0, 0));
    const QVariantList cutoff { later };
    const QString daySendNo = QStringLiteral("SENDNO >= ? AND SENDNO <= ?");
    auto dayRange = [&](int) {
        const QString d = dayOf(anyRecord()).toString(QStringLiteral("yyyyMMdd"));
        return QVariantList { d + QStringLiteral("0000000"), d + QStringLiteral("2359999") };
    };
    PurchaseRecordStore store(kConnection, DbMode::MainPc);

    db.transaction();
    // Warm the engine and the file cache so that every figure starts alike.
    measure(db, QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE"), 1, [](int) { return QVariantList(); });
    const Timing key = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE MASTER_SER = ?"), 3000,
        [&](int) { return QVariantList { keyOf(anyRecord()) }; });
    const Timing sender = measure(db,
        QStringLiteral("SELECT * FROM HEADER_TABLE WHERE ") + PurchaseRecordStore::pendingCondition()
            + QStringLiteral(" AND (HTTP_TIMESTAMP IS NULL OR HTTP_TIMESTAMP < ?) ORDER BY ")
            + PurchaseRecordStore::waitingKey(),
        100, [&](int) { return cutoff; });
    const Timing former = measure(db,
        QStringLiteral("SELECT * FROM HEADER_TABLE WHERE (HTTP_STATUS IS NULL OR HTTP_STATUS < '201' OR "
                       "(HTTP_STATUS > '201' AND HTTP_STATUS < '470') OR HTTP_STATUS > '470') AND "
                       "(HTTP_TIMESTAMP IS NULL OR HTTP_TIMESTAMP < ?) ORDER BY MASTER_SER"),
        20, [&](int) { return cutoff; });
    const Timing readByKey = measureCall(db, 1000, [&] { return store.read(keyOf(anyRecord())) ? 1 : 0; });
    const Timing next = measureCall(db, 300, [&] { return store.nextToSend(later) ? 1 : 0; });
    const Timing day
        = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE ") + daySendNo, 200, dayRange);
    const Timing dayCount = measure(
        db, QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE ") + daySendNo, 200, dayRange, true);
    const QVariantList weekAgo { CloseQuestions::firstRecentDay(
        QDateTime(dayOf(records - 1), QTime(18, 0))) };
    const QString recent = QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE SELLDATE >= ? AND ");
    const Timing unsent = measure(
        db, recent + PurchaseRecordStore::pendingCondition(), 300, [&](int) { return weekAgo; }, true);
    const Timing toCorrect = measure(
        db, recent + QStringLiteral("HTTP_STATUS = '470'"), 300, [&](int) { return weekAgo; }, true);
    const Timing sellDay = measure(db, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE SELLDATE = ?"), 200,
        [&](int) { return QVariantList { dayOf(anyRecord()) }; });
    db.commit();
    // The close question in its own transaction, as the main window asks it.
    const QDateTime now(dayOf(records - 1), QTime(18, 0));
    const Timing close = measureCall(db, 300, [&] { return CloseQuestions::countRecent(db, now) ? 1 : 0; });
    // The same shape of work by key: a transaction, two statements prepared and run, a commit.
    const Timing twoKeys = measureCall(db, 300, [&] {
        db.transaction();
        for (int i = 0; i < 2; ++i) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT * FROM HEADER_TABLE WHERE MASTER_SER = ?"));
            query.addBindValue(keyOf(anyRecord()));
            query.exec();
            query.next();
        }
        db.commit();
        return 1;
    });

    // What a connection more costs: the engine allocates each attachment's page cache when it attaches.
    QElapsedTimer attaching;
    attaching.start();
    const int attaches = 20;
    for (int i = 0; i < attaches; ++i) {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db, QStringLiteral("bench-other"));
        if (!other.open())
            throw AppError(other.lastError().text());
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-other"));
    }
    const Timing attach { double(attaching.nsecsElapsed()) / 1e6 / attaches, 1, 0 };

    std::printf("%d records:\n", records);
    report("a row by key (MASTER_SER = ?)", key, key);
    report("sender's selection of waiting records", sender, key);
    report("  the former statement (ranges, by MASTER_SER)", former, key);
    report("a record with its lines by key (read)", readByKey, key);
    report("  nextToSend, against read by key", next, readByKey);
    report("close question's unsent count (a record)", unsent, key);
    report("close question's to-correct count (a record)", toCorrect, key);
    report("close question, as asked (countRecent)", close, key);
    report("  against two prepared key lookups", close, twoKeys);
    report("another attachment (open and close)", attach, key);
    report("a day's records (SENDNO day range)", day, key);
    report("  the same counted only (a record)", dayCount, key);
    report("a sale day's records (SELLDATE = ?)", sellDay, key);
    db.close();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool engineDefaultCache = arguments.removeAll(QStringLiteral("--engine-default-cache")) > 0;
    QString folder = TakeBenchDataFolder(arguments);
    QList<int> sizes;
    for (const QString &argument : arguments)
        sizes << argument.toInt();
    if (sizes.isEmpty())
        sizes = { 100000, 1000000 };
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    try {
        QDir().mkpath(folder);
        PrepareFirebirdEnvironment(folder);
        if (engineDefaultCache) {
            // A root of its own whose firebird.conf says only what makes files shareable.
            const QString root = folder + QStringLiteral("/firebird_root_engine_default");
            QDir().mkpath(root);
            const QString ours = qEnvironmentVariable("FIREBIRD");
            for (const QString &item :
                QDir(ours).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (item != QLatin1String("firebird.conf") && !QFile::exists(root + QLatin1Char('/') + item))
                    QFile::link(QFileInfo(ours + QLatin1Char('/') + item).symLinkTarget(),
                        root + QLatin1Char('/') + item);
            }
            QFile conf(root + QStringLiteral("/firebird.conf"));
            if (!conf.open(QIODevice::WriteOnly) || conf.write("ServerMode = SuperClassic\n") < 0)
                throw AppError(QStringLiteral("cannot write %1").arg(conf.fileName()));
            conf.close();
            qputenv("FIREBIRD", QFile::encodeName(root));
        }
        std::printf(
            "page cache: %s\n", engineDefaultCache ? "the engine's default" : "Kestrel's firebird.conf");
        QList<QString> paths;
        for (int records : sizes)
            paths << databaseFile(folder, records);
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            bench(sizes.at(i), paths.at(i));
            QSqlDatabase::removeDatabase(kConnection);
        }
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
