/*
 * Fills shop databases of a chosen size inside the Firebird engine for the benchmarks, and finds a
 * record again from its number alone. databaseFiles() returns kept files when both exist;
 * otherwise it fills one database block by block, sets a copy aside and recomputes the index
 * statistics in the other. The record number ties it together: fillStatement() derives day, key,
 * state and goods lines from it in SQL, and dayOf() and keyOf() must reach the same day and key in
 * C++. pageReads() and medianMs() serve the measuring.
 */
#include "bench/BenchRecords.h"

#include "core/PurchaseRecordStore.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <ibase.h>
#include <vector>

namespace BenchRecords {

namespace {

// Codes run from 0 to 299 both in ERROR_TABLE and in the answers, which take MOD(i, 300) and MOD(i
// + 1, 300), so each answered code has its text.
constexpr int kErrorCodes = 300;

// One block of records made inside the engine: the load is not what is measured. Waiting records
// are spread evenly over the file and cycle through the states a record waits in. Lines come first
// so the header can carry their totals.
QString fillStatement(int from, int to, int records)
{
    // For 1,000,000 records the step is 6666: records 7, 6673, 13339 and so on wait, and the limit
    // i / step < 150 stops them at 150. The lower bound of 1 keeps MOD and the division from a
    // zero divisor on files below 150 records; with a step of 7 or less no record matches
    // remainder 7, so none waits.
    const int waitingStep = std::max(1, records / kWaiting);
    // Record 1234 falls on 2022-01-02 and gets SENDNO 20220102 02 0000 234; the last three digits
    // are unique within a day only while kPerDay is at most 1000. Lines are numbered i * 3 + j,
    // which cannot collide because j stays within 1 to 3. The waiting test comes before the '470'
    // one and so wins where both match; its DECODE has no default, so every fifth waiting record
    // has a NULL state.
    return QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = %1; DECLARE d DATE; DECLARE k BIGINT; "
        "DECLARE s CHAR(17); DECLARE st CHAR(3); DECLARE n INTEGER; DECLARE j INTEGER; "
        "DECLARE p INTEGER; DECLARE g CHAR(1); DECLARE gt INTEGER; DECLARE ct INTEGER; "
        "BEGIN WHILE (i < %2) DO BEGIN "
        "d = DATE '%3' + (i / %4); "
        "k = CAST(d - DATE '1899-12-30' AS BIGINT) * 10000000 + i; "
        "s = REPLACE(CAST(d AS VARCHAR(10)), '-', '') || LPAD(MOD(i, %4) / 100, 2, '0') "
        "|| '0000' || LPAD(MOD(i, 1000), 3, '0'); "
        "st = CASE WHEN MOD(i, %5) = 7 AND i / %5 < %6 THEN DECODE(MOD(i / %5, 5), 0, '---', 1, 'R--', "
        "2, '503', 3, '200') WHEN MOD(i, %7) = 11 THEN '470' ELSE '201' END; "
        "n = MOD(i, 3) + 1; j = 1; gt = 0; ct = 0; "
        "WHILE (j <= n) DO BEGIN "
        "p = 3000 + MOD(i * 7 + j * 13, 20) * 500; "
        "g = CASE WHEN MOD(i + j, 4) = 0 THEN '2' ELSE '1' END; "
        "IF (g = '2') THEN ct = ct + p; ELSE gt = gt + p; "
        "INSERT INTO DETAILS_TABLE (DETAILS_SER, MASTER_SER, SERIAL, GOODSTYPE, GOODS_NAME, JANCODE, "
        "NUMBER, UNIT, UNITPRICE, PRICE, REDUCED, LQINDIVIDUAL, SENDNO) VALUES (:i * 3 + :j, :k, :j, :g, "
        "DECODE(MOD(:i + :j, 8), 0, 'デジタルカメラ', 1, '腕時計', 2, '化粧水', 3, '日本酒 純米', "
        "4, 'ハンドバッグ', 5, '緑茶', 6, '炊飯器', 'CAMERA LENS') || ' ' || LPAD(MOD(:i * 31 + :j, 1000), "
        "3, '0'), '49' || LPAD(MOD(:i * 7 + :j, 100000000), 10, '0') || '0', 1, '個', :p, :p, "
        "CASE WHEN :g = '2' THEN '1' ELSE '0' END, '0', :s); "
        "j = j + 1; END "
        "INSERT INTO HEADER_TABLE (MASTER_SER, SENDERID, SENDERIDTYPE, SENDNO, PROCEDURESID, "
        "VERSION_, NAME, NATION, BIRTH, STATUS, LANDDATE, DOCTYPE, PASSPORTNO, SHOPID, SHOPTYPE, "
        "SHOPNAME, SHOPPLACE, BIZNAME, BIZPLACE, SELLDATE, SELLTIME, RECEIPTNO, TRANSORNOT, GENERALTOTAL, "
        "CONSUMTOTAL, LQEXEMPTORNOT, HTTP_STATUS, HTTP_TIMESTAMP, RECENT_RESULT, COPY) "
        "VALUES (:k, '123456789012345678901', '0', :s, 'A', '1', 'JOHN SMITH', "
        "DECODE(MOD(:i, 5), 0, 'USA', 1, 'CHN', 2, 'KOR', 3, 'TWN', 'THA'), "
        "DATE '1980-01-01', '11', :d - 3, '1', 'TR' || LPAD(:i, 7, '0'), '987654321098765432109', '0', "
        "'免税店ケストレル', '東京都千代田区1-1', '株式会社ケストレル', '麹町税務署', :d, "
        "TIME '10:00:00' + MOD(:i, %4) * 30, 'R' || LPAD(MOD(:i, 1000000), 6, '0'), '0', :gt, :ct, "
        "'0', :st, CASE WHEN :st IS NULL OR :st = '---' THEN NULL ELSE CAST(:d AS TIMESTAMP) + 0.75 END, "
        "CASE :st WHEN '201' THEN 'OK' WHEN '470' THEN 'NG' WHEN 'R--' THEN 'NG' ELSE NULL END, '1'); "
        "IF (st IN ('201', '470')) THEN BEGIN "
        "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, SENDERID, SENDERIDTYPE, SENDNO, "
        "PROCEDURESID, VERSION_, CHECKDATE, RESULT, RECEIVENO, COPY) VALUES (:k, :k, "
        "'123456789012345678901', '0', :s, 'A', '1', REPLACE(CAST(:d AS VARCHAR(10)), '-', '') || '180000', "
        "CASE :st WHEN '201' THEN '01' ELSE '02' END, "
        "CASE :st WHEN '201' THEN LPAD(:i, 20, '0') ELSE 'null' END, '1'); "
        "IF (st = '470') THEN BEGIN "
        "INSERT INTO REC_DETAILS_TABLE (REC_MASTER_SER, DETAILNO, ERR_CODE) VALUES (:k, 1, "
        "'ERR' || LPAD(MOD(:i, %8), 12, '0')); "
        "INSERT INTO REC_DETAILS_TABLE (REC_MASTER_SER, DETAILNO, ERR_CODE) VALUES (:k, 2, "
        "'ERR' || LPAD(MOD(:i + 1, %8), 12, '0')); "
        "END END "
        "i = i + 1; END END")
        .arg(from)
        .arg(to)
        .arg(kFirstDay.toString(Qt::ISODate))
        .arg(kPerDay)
        .arg(waitingStep)
        .arg(kWaiting)
        .arg(kToCorrectEvery)
        .arg(kErrorCodes);
}

// The code tables a shop has beside its records: error texts of the agency, a port of departure.
QString codeRowsStatement()
{
    // PORT_TABLE is filled without a column list, so these five values must keep matching the
    // table's columns in number and order.
    return QStringLiteral(
        "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < %1) DO BEGIN "
        "INSERT INTO ERROR_TABLE (ERR_CODE, ERR_MESS) VALUES ('ERR' || LPAD(:n, 12, '0'), "
        "'購入記録の項目 ' || :n || ' に誤りがあります。内容を確認してください。'); n = n + 1; END "
        "INSERT INTO PORT_TABLE VALUES ('NRT', '成田国際空港', 'なりたこくさいくうこう', '千葉県', '空港'); "
        "END")
        .arg(kErrorCodes);
}

void fill(QSqlDatabase db, int records)
{
    RunBenchStatement(db, codeRowsStatement());
    const int block = 50000;
    // Ranges are half-open: 120,000 records run as 0 to 50,000, to 100,000 and to 120,000. The
    // total is passed along with each range because the waiting records are spread over the whole
    // file, not over a block.
    for (int from = 0; from < records; from += block) {
        RunBenchStatement(db, fillStatement(from, std::min(records, from + block), records));
        std::printf("  %d records\r", std::min(records, from + block));
        std::fflush(stdout);
    }
    // Above every key the fill used: the registration's keys of the last day stay apart from them.
    RunBenchStatement(db, QStringLiteral("SET GENERATOR gen_master_ser TO %1").arg(2 * qint64(records)));
    // The highest line key used is 3 * (records - 1) + 3, that is 3 * records, so the generator
    // starts just above it.
    RunBenchStatement(db, QStringLiteral("SET GENERATOR gen_details_ser TO %1").arg(3 * qint64(records) + 3));
    RunBenchStatement(db, QStringLiteral("SET GENERATOR gen_sendNo TO %1").arg(records));
}

// "--records N", taken out of the arguments.
int takeRecords(QStringList &arguments, int fallback)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--records"));
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    // Text that is no number gives 0 and thus the fallback, yet both arguments are still removed,
    // so positional arguments keep their places.
    const int records = arguments.at(at + 1).toInt();
    arguments.remove(at, 2);
    return records > 0 ? records : fallback;
}

} // namespace

QDate dayOf(int record)
{
    return kFirstDay.addDays(record / kPerDay);
}

// Must equal k in fillStatement(): days since 1899-12-30 times 10,000,000, plus the number within
// the whole file. Record 1234 gives 445630001234. If the two differed, key lookups would find no
// rows and the timings would mean nothing.
qint64 keyOf(int record)
{
    return PurchaseRecordStore::masterSerOf(PurchaseRecordStore::daySerial(dayOf(record)), record);
}

void recomputeStatistics(QSqlDatabase db)
{
    QSqlQuery indexes(db);
    if (!indexes.exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE "
                                     "COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        throw AppError(indexes.lastError().text());
    QStringList names;
    while (indexes.next())
        names << indexes.value(0).toString();
    // The names are read out first so that no cursor is open on RDB$INDICES while the statistics
    // are being set.
    indexes.finish();
    for (const QString &name : names)
        RunBenchStatement(db, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(name));
}

Files databaseFiles(const QString &folder, int records)
{
    const QString script = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
    // The zero arguments keep the block range out of the hash, while the filler's constants remain
    // in its text; the record count stands in the name itself.
    const QString stem = KeptBenchStem(folder, QStringLiteral("kstl-%1").arg(records),
        script + fillStatement(0, 0, 0) + codeRowsStatement());
    const Files files { stem + QStringLiteral(".gdb"), stem + QStringLiteral("-as-filled.gdb") };
    if (QFile::exists(files.recomputed) && QFile::exists(files.asFilled))
        return files;
    std::printf("making %s ...\n", qPrintable(files.recomputed));
    std::fflush(stdout);
    QElapsedTimer load;
    load.start();
    const QString making = stem + QStringLiteral(".making");
    MakeBenchDatabase(making, script, [records](QSqlDatabase db) { fill(db, records); });
    std::printf("  filled in %.1f s\n", double(load.elapsed()) / 1000);
    // The copy has to be taken before recomputeStatistics() changes the file. MakeBenchDatabase()
    // has closed its connection by now, and a leftover copy is removed because QFile::copy does
    // not overwrite.
    const QString copying = stem + QStringLiteral("-as-filled.making");
    QFile::remove(copying);
    if (!QFile::copy(making, copying))
        throw AppError(QStringLiteral("cannot copy %1").arg(making));
    KeepBenchFile(copying, files.asFilled);
    {
        // The inner scope ends this handle before removeDatabase(), which needs the connection to
        // be out of use.
        QSqlDatabase db = AttachBenchDatabase(making, kConnection);
        recomputeStatistics(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    KeepBenchFile(making, files.recomputed);
    std::printf("  made in %.1f s\n", double(load.elapsed()) / 1000);
    return files;
}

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
    // The reply is an item byte, a two-byte length and the value, low byte first: length bytes 4,
    // 0 and value bytes 44, 1, 0, 0 read as 300.
    const short length = short(isc_vax_integer(reply + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(reply + 3), length);
}

// Members are initialised in their declared order, which matters here: the folder prepares the
// Firebird environment that databaseFiles() needs to create and attach files.
KeptRecords::KeptRecords(QStringList &arguments, int fallback)
    : m_records(takeRecords(arguments, fallback))
    , m_folder(arguments)
    , m_files(databaseFiles(m_folder.path(), m_records))
{
}

void KeptRecords::benchBoth(const std::function<void(const QString &, const QString &)> &bench) const
{
    bench(QStringLiteral("index statistics as filled"), m_files.asFilled);
    QSqlDatabase::removeDatabase(kConnection);
    bench(QStringLiteral("index statistics recomputed"), m_files.recomputed);
    QSqlDatabase::removeDatabase(kConnection);
}

double medianMs(int runs, const std::function<void()> &call, const std::function<void()> &after)
{
    call();
    if (after)
        after();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        call();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (after)
            after();
    }
    // With an even number of runs this takes the upper of the two middle values: 10, 20, 30 and 40
    // give 30. `runs` must be at least 1, since an empty vector has no element to return.
    std::nth_element(times.begin(), times.begin() + qsizetype(times.size() / 2), times.end());
    return times[times.size() / 2];
}

} // namespace BenchRecords
