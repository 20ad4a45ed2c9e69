// kestrel_db_bench [--engine-default-cache] [--data FOLDER] [RECORDS...]
// Times the selections that the sales desk and the sender run on HEADER_TABLE, on embedded kstl.gdb
// files of the given sizes (100,000 and 1,000,000 records unless given), each against a primary-key
// lookup in the same run. Every file holds about 150 waiting records and one in 500 to be corrected;
// the rest are accepted, as in a shop that has sent for years (BenchRecords makes them). Files are
// made once and kept in FOLDER (default: a temporary one), named after the size, the table script
// and the filler, so a changed one makes new ones. With --engine-default-cache the engine keeps its
// own default page cache instead of ours.

#include "bench/BenchRecords.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/CloseQuestions.h"
#include "shared/AppError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace BenchRecords;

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
    return RunBench([&] {
        const BenchDataFolder dataFolder(arguments);
        const QString folder = dataFolder.path();
        QList<int> sizes;
        for (const QString &argument : arguments)
            sizes << argument.toInt();
        if (sizes.isEmpty())
            sizes = { 100000, 1000000 };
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
            paths << databaseFiles(folder, records).recomputed;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            bench(sizes.at(i), paths.at(i));
            QSqlDatabase::removeDatabase(kConnection);
        }
    });
}
