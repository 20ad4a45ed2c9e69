// kestrel_sale_bench [--data FOLDER] [RUNS]
// Registers a sale of 50 goods lines through SaleRegistration on the kept kstl.gdb of 1,000,000
// records (BenchRecords), against the same 51 rows (a header and 50 lines) inserted raw in one
// transaction (the two in turn), and times the registration's steps on their own: the reads before the checks
// (in one transaction: the NOTE width, the code names, the same-visitor day check), the checks themselves,
// the store and its read-back. Each figure is the median of RUNS (default 30). The registration keeps
// its statements prepared on the connection (shared/KeptStatements.h); it is also timed with all of
// them dropped before each sale (as the first sale on a new attachment), and the raw rows also
// through statements kept the same way.
// Every sale made here is deleted again untimed, so the kept file keeps its records.

#include "bench/BenchRecords.h"
#include "core/CodeLookups.h"
#include "core/KestrelSettings.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/SalePartChecks.h"
#include "sales_desk/SaleRegistration.h"
#include "shared/AppError.h"
#include "shared/KeptStatements.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SqlHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace BenchRecords;

namespace {

int kRecords = 1000000; // --records N for a trial on a smaller file
constexpr int kLines = 50;
const QString kReceiptNo = QStringLiteral("BENCH-SALE");

// A returning visitor of the last filled day: the record the fill made for `record`.
SaleRegistration::Sale fiftyLineSale(const QDateTime &now, int record)
{
    static const QStringList nations { QStringLiteral("USA"), QStringLiteral("CHN"), QStringLiteral("KOR"),
        QStringLiteral("TWN"), QStringLiteral("THA") };
    SaleRegistration::Sale sale;
    sale.formMode = QStringLiteral("新規");
    sale.sendNo = QStringLiteral("New");
    VisitorEntry &e = sale.entry;
    e.name = QStringLiteral("JOHN SMITH");
    e.nation = nations.at(record % 5);
    e.birthDate = QDate(1980, 1, 1);
    e.docType = QStringLiteral("1");
    e.passportNo = QStringLiteral("TR%1").arg(record, 7, 10, QLatin1Char('0'));
    e.status = QStringLiteral("11");
    e.landDate = now.date().addDays(-3);
    e.portType = QStringLiteral("1");
    e.departDate = now.date().addDays(7);
    e.port = QStringLiteral("NRT");
    e.vehicle = QStringLiteral("JL005");
    e.sellDate = now.date();
    e.sellTime = now.time();
    e.receiptNo = kReceiptNo;
    e.transOrNot = QStringLiteral("0");
    e.BirthChangeCheck = true;
    e.landDateChangeCheck = true;
    for (int i = 1; i <= kLines; ++i) {
        GoodsLine line;
        line.number = i;
        line.state = GoodsLine::State::Set;
        line.edited = true;
        line.goodsName = QStringLiteral("腕時計 %1").arg(i, 3, 10, QLatin1Char('0'));
        line.janCode = QStringLiteral("4901234567894");
        line.unitPrice = 10000;
        line.linePrice = 10000;
        sale.lines << line;
    }
    sale.totals = TaxFreeVerdict::totalsOf(sale.lines);
    e.receiptSum = sale.totals.sumTotal;
    return sale;
}

void deleteRecord(QSqlDatabase db, qint64 masterSer)
{
    RunInTransaction(db, [&] {
        for (const char *table : { "DETAILS_TABLE", "HEADER_TABLE" }) {
            QSqlQuery query(db);
            SqlPrepare(
                query, QStringLiteral("DELETE FROM %1 WHERE MASTER_SER = ?").arg(QLatin1String(table)));
            query.addBindValue(masterSer);
            SqlExec(query);
        }
    });
}

// Sales an interrupted run left behind.
void deleteLeftovers(QSqlDatabase db, const QDate &day)
{
    QSqlQuery query(db);
    SqlPrepare(
        query, QStringLiteral("SELECT MASTER_SER FROM HEADER_TABLE WHERE SELLDATE = ? AND RECEIPTNO = ?"));
    query.addBindValue(day);
    query.addBindValue(kReceiptNo);
    SqlExec(query);
    QList<qint64> keys;
    while (query.next())
        keys << query.value(0).toLongLong();
    query.finish();
    for (qint64 key : keys)
        deleteRecord(db, key);
    if (!keys.isEmpty())
        std::printf("deleted %lld sales of an earlier run\n", static_cast<long long>(keys.size()));
}

// The record's rows as two prepared inserts bound row by row, in one transaction.
void insertRaw(QSqlDatabase db, const PurchaseRecord &record, qint64 masterSer)
{
    RunInTransaction(db, [&] {
        QSqlQuery header(db);
        SqlPrepare(
            header, SqlInsertStatement(QStringLiteral("HEADER_TABLE"), PurchaseRecordStore::headerColumns()));
        for (const QString &column : PurchaseRecordStore::headerColumns())
            header.addBindValue(
                column == QLatin1String("MASTER_SER") ? QVariant(masterSer) : record.header.value(column));
        SqlExec(header);
        QSqlQuery line(db);
        SqlPrepare(
            line, SqlInsertStatement(QStringLiteral("DETAILS_TABLE"), PurchaseRecordStore::detailColumns()));
        for (const QVariantMap &detail : record.details) {
            for (const QString &column : PurchaseRecordStore::detailColumns())
                line.addBindValue(
                    column == QLatin1String("MASTER_SER") ? QVariant(masterSer) : detail.value(column));
            SqlExec(line);
        }
    });
}

// The same rows through two statements kept on the connection, bound row by row, in one transaction.
void insertKept(QSqlDatabase db, const PurchaseRecord &record, qint64 masterSer)
{
    KeptTransaction transaction(db);
    KeptQuery &header = transaction.query(
        SqlInsertStatement(QStringLiteral("HEADER_TABLE"), PurchaseRecordStore::headerColumns()));
    for (const QString &column : PurchaseRecordStore::headerColumns())
        header.addBindValue(
            column == QLatin1String("MASTER_SER") ? QVariant(masterSer) : record.header.value(column));
    header.exec();
    KeptQuery &line = transaction.query(
        SqlInsertStatement(QStringLiteral("DETAILS_TABLE"), PurchaseRecordStore::detailColumns()));
    for (const QVariantMap &detail : record.details) {
        for (const QString &column : PurchaseRecordStore::detailColumns())
            line.addBindValue(
                column == QLatin1String("MASTER_SER") ? QVariant(masterSer) : detail.value(column));
        line.exec();
    }
    transaction.commit();
}

void report(const char *name, double ms, double whole)
{
    std::printf("  %-58s %9.3f ms %7.1f %% of the registration\n", name, ms, 100 * ms / whole);
}

void benchSale(const QString &label, const QString &path, const KestrelSettingsValues &settings, int runs)
{
    QSqlDatabase db = AttachBenchDatabase(path, kConnection);
    const QDateTime now(dayOf(kRecords - 1), QTime(18, 0));
    const auto clock = [now] { return now; };
    PurchaseRecordStore store(kConnection, DbMode::MainPc, clock);
    const CodeLookups lookups(db);
    SaleRegistration registration(store, lookups, settings, DbMode::MainPc, clock);
    const int visitor = kRecords - 10;
    const SaleRegistration::Sale sale = fiftyLineSale(now, visitor);
    ScriptedMessageAnswers answers;

    deleteLeftovers(db, now.date());
    // The rows of one registered sale, for the raw inserts and the store on its own.
    std::optional<PurchaseRecord> stored;
    {
        const auto outcome = registration.registerSale(sale);
        if (!outcome.stored() || outcome.masterSers.size() != 1)
            throw AppError(QStringLiteral("not stored: ") + outcome.message);
        stored = store.read(outcome.masterSers.first());
        deleteRecord(db, outcome.masterSers.first());
        if (!stored || stored->details.size() != kLines)
            throw AppError(QStringLiteral("stored sale not read back whole"));
    }

    // The registration as the main window makes it at each click (store, look-ups, registration
    // afresh; the statements kept on the connection from the sales before), in turn with the raw
    // inserts and the others, so that the load of the machine weighs on all alike.
    qint64 made = 0;
    const auto deleteMade = [&] { deleteRecord(db, made); };
    const qint64 rawKey
        = PurchaseRecordStore::masterSerOf(PurchaseRecordStore::daySerial(now.date()), 9000000);
    std::vector<double> registeredTimes;
    std::vector<double> rawTimes;
    std::vector<double> ratios;
    std::vector<double> freshTimes;
    std::vector<double> keptRawTimes;
    QElapsedTimer timer;
    const auto click = [&] {
        PurchaseRecordStore clickStore(kConnection, DbMode::MainPc, clock);
        const CodeLookups clickLookups(db);
        SaleRegistration registration(clickStore, clickLookups, settings, DbMode::MainPc, clock);
        const auto outcome = registration.registerSale(sale);
        if (!outcome.stored())
            throw AppError(QStringLiteral("not stored: ") + outcome.message);
        made = outcome.masterSers.first();
    };
    for (int i = -1; i < runs; ++i) {
        timer.start();
        click();
        const double registeredMs = double(timer.nsecsElapsed()) / 1e6;
        deleteMade();
        timer.start();
        insertRaw(db, *stored, rawKey);
        const double rawMs = double(timer.nsecsElapsed()) / 1e6;
        made = rawKey;
        deleteMade();
        DropKeptStatements(db);
        timer.start();
        click();
        const double freshMs = double(timer.nsecsElapsed()) / 1e6;
        deleteMade();
        timer.start();
        insertKept(db, *stored, rawKey);
        const double keptRawMs = double(timer.nsecsElapsed()) / 1e6;
        made = rawKey;
        deleteMade();
        if (i < 0)
            continue; // the first round warms up
        registeredTimes.push_back(registeredMs);
        rawTimes.push_back(rawMs);
        ratios.push_back(registeredMs / rawMs);
        freshTimes.push_back(freshMs);
        keptRawTimes.push_back(keptRawMs);
    }
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const double registered = median(registeredTimes);
    const double raw = median(rawTimes);
    const double ratio = median(ratios);
    const double fresh = median(freshTimes);
    const double keptRaw = median(keptRawTimes);
    const double storeNew = medianMs(
        runs,
        [&] {
            PurchaseRecord record = *stored;
            record.header.remove(QStringLiteral("MASTER_SER"));
            record.header.remove(QStringLiteral("SENDNO"));
            store.storeNew(record);
            made = record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        },
        deleteMade);
    PurchaseRecord kept = *stored;
    kept.header.remove(QStringLiteral("MASTER_SER"));
    kept.header.remove(QStringLiteral("SENDNO"));
    store.storeNew(kept);
    const double readBack
        = medianMs(runs * 10, [&] { store.readTogether([&] { store.checkWrittenWhole(kept); }); });
    deleteRecord(db, kept.header.value(QStringLiteral("MASTER_SER")).toLongLong());
    const VisitorEntry &e = sale.entry;
    const double dayCheck = medianMs(runs * 10,
        [&] { store.consumablesOfVisitor(e.sellDate, e.nation, e.passportNo, e.landingPermitNo, -1); });
    const double codes = medianMs(runs * 10, [&] {
        SaleCodeNames names(lookups);
        store.readTogether([&] { SalePartChecks::readCodeNames(sale, names); });
    });
    const double reads = medianMs(runs * 10, [&] {
        SaleCodeNames names(lookups);
        store.readTogether([&] {
            store.noteNeedsWidening();
            SalePartChecks::readCodeNames(sale, names);
            store.consumablesOfVisitor(e.sellDate, e.nation, e.passportNo, e.landingPermitNo, -1);
        });
    });
    SaleCodeNames names(lookups);
    SalePartChecks::readCodeNames(sale, names);
    const SaleReadings readings;
    const double checks = medianMs(runs * 10, [&] {
        SaleRegistration::Outcome outcome;
        outcome.sale = sale;
        SalePartChecks(outcome, settings, names, readings, now.date()).recordOf(0);
    });

    std::printf("%s, %d records, a sale of %d lines on %s (1,000 records that day), median of %d:\n",
        qPrintable(label), kRecords, kLines, qPrintable(now.date().toString(Qt::ISODate)), runs);
    std::printf("  %-58s %9.3f ms\n", "registered through SaleRegistration", registered);
    std::printf("  %-58s %9.3f ms  (registration / raw = %.2f, median of the pairs' ratios %.2f)\n",
        "the same 51 rows inserted raw in one transaction", raw, registered / raw, ratio);
    std::printf("  %-58s %9.3f ms  (registration / these = %.2f)\n",
        "the same rows through two statements kept on the connection", keptRaw, registered / keptRaw);
    std::printf("  %-58s %9.3f ms  (/ raw = %.2f)\n",
        "registered with every statement prepared afresh (a new attachment's first sale)", fresh,
        fresh / raw);
    report("reads before the checks: NOTE width, names, day check", reads, registered);
    report("  of them the country, status and port names", codes, registered);
    report("  of them the same-visitor day check", dayCheck, registered);
    std::printf(
        "      plan: %s\n", qPrintable(SqlPlanOf(db, PurchaseRecordStore::visitorConsumablesStatement())));
    report("checks of the part (SalePartChecks, names read)", checks, registered);
    report("store (storeNew: keys drawn, 51 rows, read back, one transaction)", storeNew, registered);
    report("  of it the read-back (header and detail count)", readBack, registered);
    if (!answers.texts().isEmpty())
        std::printf("messages shown: %s\n", qPrintable(answers.texts().join(QStringLiteral(" | "))));
    db.close();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    return RunBench([&] {
        const KeptRecords kept(arguments, kRecords);
        kRecords = kept.records();
        const int runs = arguments.isEmpty() ? 30 : std::max(1, arguments.first().toInt());

        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->setDbMode(DbMode::MainPc);
        settings->set(SettingKey::SenderId, QStringLiteral("123456789012345678901"));
        settings->set(SettingKey::ShopId, QStringLiteral("987654321098765432109"));
        settings->set(SettingKey::ShopName, QStringLiteral("免税店ケストレル"));
        settings->set(SettingKey::ShopPlace, QStringLiteral("東京都千代田区1-1"));
        settings->set(SettingKey::BizName, QStringLiteral("株式会社ケストレル"));
        settings->set(SettingKey::BizPlace, QStringLiteral("麹町税務署"));
        kept.benchBoth([&](const QString &label, const QString &path) {
            benchSale(label, path, settings->values(), runs);
        });
    });
}
