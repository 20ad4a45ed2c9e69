// pantrix_search_bench [--data FOLDER] [--plans] [ROWS]
// Times the goods list's search (the statements of GoodsListQuery, read through GoodsListModel as
// the main window reads them, first rows handed on early) on an embedded goods database of ROWS rows
// (1,000,000 unless given), against a primary-key lookup by SER and the engine's bare scan of the
// table in the same run: for every sort the titles offer, either way, the first rows of the empty
// box, of a common text ("49") and of a rare one, the rows of the first batch and the time until a
// screenful (or all there are) stands, and how long a key press waits meanwhile; what each test of
// the search costs the engine alone. Then the rare text again with the search copy in use: the
// copy's reading, memory and lookups, the first rows by key and the end of the search itself. Then
// what the sort indexes cost: entry-window inserts and an import's update-or-insert into copies of
// the file with and without them, and the same while a search copy is read. The file is made once and kept in
// FOLDER (default: a temporary one), named after its size and the table script. With --plans the engine's
// plan of each statement is printed.

#include "bench/BenchDatabase.h"
#include "goods_editor/ClonedConnection.h"
#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsListFetcher.h"
#include "goods_editor/GoodsListModel.h"
#include "goods_editor/GoodsListQuery.h"
#include "goods_editor/GoodsSearchCopy.h"
#include "goods_editor/GoodsSearchCopyKeeper.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/SqlHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

const QString kConnection = QStringLiteral("search-bench");
// Shown by the grid at once: what the window asks for first.
constexpr int kFirstRows = 25;
// In about one row in 10,000.
const QString kRareText = QStringLiteral("ミツマタ");

// JAN codes: "49" or "45", ten digits unique per row, a last digit; the same formula as the fill.
QString janOf(qint64 i)
{
    return QLatin1String(i % 2 == 0 ? "49" : "45")
        + QStringLiteral("%1").arg((i * 7919) % 10000000000LL, 10, 10, QLatin1Char('0'))
        + QString::number(i % 10);
}

// Rows are made inside the engine, a block at a time: the load is not what is measured. Names of 10
// to 30 characters from a few words; one row in 10,000 holds the rare word.
void fill(QSqlDatabase db, int rows)
{
    const int block = 50000;
    for (int from = 0; from < rows; from += block) {
        const int to = std::min(rows, from + block);
        RunBenchStatement(db,
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE i BIGINT = %1; DECLARE n VARCHAR(80); DECLARE p INTEGER; "
                "BEGIN WHILE (i < %2) DO BEGIN "
                "n = IIF(MOD(i, 10000) = 4321, '%3', '') || DECODE(MOD(i, 10), 0, 'りんごジュース', 1, "
                "'純米吟醸酒', 2, 'チョコレート', 3, '抹茶', "
                "4, 'ハンドクリーム', 5, '今治タオル', 6, 'キーホルダー', 7, '京扇子', 8, '有田焼湯呑み', "
                "'ボールペン') || DECODE(MOD(i / 10, 7), 0, '（大）', 1, '詰合せ', 2, ' 限定品 ', 3, "
                "'セット', "
                "4, '', 5, ' 赤 ', 'ギフト用') || "
                "'東京土産人気商品シリーズ第' || CAST(MOD(i, 997) AS VARCHAR(5)) || '弾お徳用'; "
                "n = SUBSTRING(n FROM 1 FOR 10 + MOD(i * 13, 21)); "
                "p = 100 + MOD(i * 31, 20000); "
                "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_CODE, GOODS_NAME, MAKER_NAME, PRICE1, PRICE2, "
                "TAX_1, "
                "TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL, UPDATETIME) VALUES ("
                "IIF(MOD(:i, 2) = 0, '49', '45') || LPAD(CAST(MOD(:i * 7919, 10000000000) AS VARCHAR(10)), "
                "10, '0') "
                "|| CAST(MOD(:i, 10) AS VARCHAR(1)), 'GC' || LPAD(CAST(:i AS VARCHAR(8)), 7, '0'), :n, "
                "'メーカー', "
                ":p, :p * 3 / 2, '1', '1', '0', TIMESTAMP '2024-01-01 10:00:00'); "
                "i = i + 1; END END")
                .arg(from)
                .arg(to)
                .arg(kRareText));
    }
}

QString databaseFile(const QString &folder, int rows)
{
    const QString script = DatabaseCreationScript(QStringLiteral("qn_goods.gdb"));
    // The goods table's indexes are made after the fill, as an index is made on a full table: a
    // million inserts through ten indexes would take minutes of every first run.
    QString tables = script;
    QStringList indexes;
    for (const auto &[name, create] : GoodsDatabase::scriptIndexes()) {
        const qsizetype before = tables.size();
        if (tables.remove(create + QLatin1Char(';')).size() == before)
            throw AppError(QStringLiteral("not in the script: ") + create);
        indexes << create;
    }
    return KeptBenchDatabase(folder, QStringLiteral("goods-%1").arg(rows), script + kRareText, tables,
        [rows, indexes](QSqlDatabase db) {
            fill(db, rows);
            for (const QString &index : indexes)
                RunBenchStatement(db, index);
            for (const auto &[name, statement] : GoodsDatabase::scriptIndexes())
                RunBenchStatement(db, QStringLiteral("SET STATISTICS INDEX %1").arg(name));
        });
}

// Milliseconds of one lookup, over `runs` of them.
double lookup(QSqlDatabase db, const QString &condition, int runs, const std::function<QVariant()> &value)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(GoodsListQuery::allRows().sql.replace(QStringLiteral(" ORDER BY SER"), QString())
            + QStringLiteral(" WHERE ") + condition))
        throw AppError(query.lastError().text());
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < runs; ++i) {
        query.bindValue(0, value());
        if (!query.exec())
            throw AppError(query.lastError().text());
        while (query.next())
            ++found;
    }
    if (found != runs)
        throw AppError(QStringLiteral("%1: %2 rows for %3 lookups").arg(condition).arg(found).arg(runs));
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

struct SearchTiming {
    double firstRows = 0; // ms until the first batch is handed on
    int firstBatch = 0; // rows in it
    double screenful = 0; // ms until kFirstRows rows (or all there are) have been handed on
    double worstKey = 0; // ms a key press waited while the search ran
    int keys = 0;
};

// The first rows through the goods list's model, as the window gets them (handed on early, topped
// up as they are found, read in one pass instead when they come slowly), while keys are typed into a
// box every 10 ms; each key's wait is the time from its posting to the box's change.
SearchTiming firstRows(GoodsListModel &model, const GoodsListStatement &statement, QLineEdit &box)
{
    SearchTiming timing;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 posted = -1;
    QObject::connect(&box, &QLineEdit::textChanged, &loop, [&] {
        if (posted >= 0) {
            timing.worstKey = std::max(timing.worstKey, double(clock.nsecsElapsed() - posted) / 1e6);
            ++timing.keys;
            posted = -1;
        }
    });
    QTimer typing;
    typing.setInterval(10);
    QObject::connect(&typing, &QTimer::timeout, &loop, [&] {
        if (posted >= 0)
            return; // the last key is still waiting
        if (box.text().size() > 20)
            box.clear();
        posted = clock.nsecsElapsed();
        QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
    });
    bool opened = false;
    const auto look = [&] {
        if (!opened)
            return;
        if (model.rowCount() >= kFirstRows || !model.loading()) {
            timing.screenful = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    };
    const QMetaObject::Connection first = QObject::connect(&model, &GoodsListModel::opened, &loop, [&] {
        if (!opened) {
            opened = true;
            timing.firstRows = double(clock.nsecsElapsed()) / 1e6;
            timing.firstBatch = model.rowCount();
        }
        look();
    });
    const QMetaObject::Connection more
        = QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, look);
    QTimer watch; // the end of a statement whose last batch brought no rows
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &loop, look);
    clock.start();
    typing.start();
    watch.start();
    model.openSearch(statement, GoodsListQuery::searchTitles(TColumnSort {}), kFirstRows);
    loop.exec();
    QObject::disconnect(first);
    QObject::disconnect(more);
    model.supersede();
    return timing;
}

// Milliseconds to read every row of the statement, and how many there are.
std::pair<double, qint64> wholeResult(QSqlDatabase db, const GoodsListStatement &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        throw AppError(query.lastError().text());
    for (int i = 0; i < statement.values.size(); ++i)
        query.bindValue(i, statement.values.at(i));
    QElapsedTimer timer;
    timer.start();
    if (!query.exec())
        throw AppError(query.lastError().text());
    qint64 rows = 0;
    while (query.next()) {
        for (int column = 0; column < GoodsListQuery::kColumnCount; ++column)
            query.value(column);
        ++rows;
    }
    return { double(timer.nsecsElapsed()) / 1e6, rows };
}

// Milliseconds until the statement's single row has been read.
double timedCount(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QElapsedTimer timer;
    timer.start();
    if (!query.exec(sql) || !query.next())
        throw AppError(query.lastError().text());
    return double(timer.nsecsElapsed()) / 1e6;
}

// Every sort the titles offer, either way, with its label.
QList<std::pair<TColumnSort, QString>> everySort()
{
    QList<std::pair<TColumnSort, QString>> sorts;
    for (const int position : { 1, 2, 3, 7, 8 }) {
        for (const bool desc : { false, true }) {
            TColumnSort sort;
            sort.Index = position;
            sort.SortDesc = desc;
            sorts.append({ sort,
                GoodsListQuery::column(position)
                    + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) });
        }
    }
    return sorts;
}

// Milliseconds of one pass counting the rows where `condition` holds, its one value bound.
double timedCountWhere(QSqlDatabase db, const QString &condition, const QString &value, qint64 &rows)
{
    QSqlQuery count(db);
    count.setForwardOnly(true);
    if (!count.prepare(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE WHERE ") + condition))
        throw AppError(count.lastError().text());
    count.bindValue(0, value);
    QElapsedTimer timer;
    timer.start();
    if (!count.exec() || !count.next())
        throw AppError(count.lastError().text());
    rows = count.value(0).toLongLong();
    return double(timer.nsecsElapsed()) / 1e6;
}

// What each test of a search costs the engine: a pass with that test alone, as the search's LIKE
// and as POSITION for a text without wildcards, the bare pass's time taken off.
void conditionCosts(QSqlDatabase db, double bareScan)
{
    std::printf("  one test alone over the table, the bare pass taken off (ms):\n");
    std::printf("    %-12s %-10s %10s %10s\n", "column", "text", "LIKE", "POSITION");
    for (const char *column : { "JAN_CODE", "GOODS_CODE", "GOODS_NAME" }) {
        for (const QString &text : { kRareText, QStringLiteral("49") }) {
            qint64 likeRows = 0;
            qint64 positionRows = 0;
            const double like = timedCountWhere(
                db, SqlContainsTest(QLatin1String(column)), SqlContainsPattern(text), likeRows);
            const double position = timedCountWhere(db,
                QStringLiteral("POSITION(CAST(? AS VARCHAR(1000)) IN %1) > 0").arg(QLatin1String(column)),
                text, positionRows);
            if (likeRows != positionRows)
                throw AppError(QStringLiteral("LIKE and POSITION disagree on %1").arg(QLatin1String(column)));
            std::printf("    %-12s %-10s %10.1f %10.1f\n", column, qPrintable(text), like - bareScan,
                position - bareScan);
        }
    }
}

void withSearchCopy(QSqlDatabase db, GoodsListModel &model, QLineEdit &box, double bySer, bool plans);

void searches(QSqlDatabase db, double bySer, bool plans)
{
    QLineEdit box;
    box.show();
    QCoreApplication::processEvents();
    // The engine's floor for a text of no index: one pass over the table, with and without the tests.
    const double bareScan = timedCount(db, QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE"));
    TColumnSort byJan;
    byJan.Index = 1;
    const GoodsListStatement rare = *GoodsListQuery::search(kRareText, byJan);
    {
        QSqlQuery count(db);
        count.setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE WHERE ")
            + rare.sql.section(QStringLiteral(" WHERE "), 1).section(QStringLiteral(" ORDER BY "), 0, 0);
        if (!count.prepare(sql))
            throw AppError(count.lastError().text());
        for (int i = 0; i < rare.values.size(); ++i)
            count.bindValue(i, rare.values.at(i));
        QElapsedTimer timer;
        timer.start();
        if (!count.exec() || !count.next())
            throw AppError(count.lastError().text());
        std::printf("  the engine's bare scan of the table %8.1f ms; with the rare text's tests %8.1f ms "
                    "(%lld rows)\n",
            bareScan, double(timer.nsecsElapsed()) / 1e6, count.value(0).toLongLong());
    }
    conditionCosts(db, bareScan);
    std::printf("  %-28s %-9s %10s %6s %8s %11s %8s %9s %5s %12s\n", "sort", "text", "first rows", "rows",
        "x SER", "screenful", "x SER", "worst key", "keys", "all rows: by index / scanned");
    // The window's worker keeps its connection: it is attached before the first figure.
    GoodsListModel model(kConnection);
    firstRows(model, { QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}, {} }, box);
    const struct {
        const char *label;
        QString text;
    } texts[] = { { "empty", QString() }, { "\"49\"", QStringLiteral("49") }, { "rare", kRareText } };
    double worstFirst = 0;
    for (const auto &[sort, label] : everySort()) {
        for (const auto &text : texts) {
            const GoodsListStatement statement = *GoodsListQuery::search(text.text, sort);
            if (plans && text.text == kRareText)
                std::printf("  plan, %s: %s\n", qPrintable(label), qPrintable(SqlPlanOf(db, statement.sql)));
            const SearchTiming timing = firstRows(model, statement, box);
            worstFirst = std::max(worstFirst, timing.firstRows);
            QString all;
            if (text.text == kRareText) {
                const auto [ms, rows] = wholeResult(db, statement);
                const auto [scanMs, scanRows] = wholeResult(db, GoodsListQuery::scanned(statement));
                all = QStringLiteral("%1 / %2 ms (%3)").arg(ms, 0, 'f', 0).arg(scanMs, 0, 'f', 0).arg(rows);
            }
            std::printf("  %-28s %-9s %7.1f ms %6d %8.0f %8.1f ms %8.0f %6.1f ms %5d %12s\n",
                qPrintable(label), text.label, timing.firstRows, timing.firstBatch, timing.firstRows / bySer,
                timing.screenful, timing.screenful / bySer, timing.worstKey, timing.keys, qPrintable(all));
            std::fflush(stdout);
        }
    }
    std::printf("  slowest first rows: %.1f ms (%.0f x a row by SER, %.2f x the bare scan)\n", worstFirst,
        worstFirst / bySer, worstFirst / bareScan);
    withSearchCopy(db, model, box, bySer, plans);
    // The worker's statements hold the table, which the copies below do not need.
    model.clear();
}

// The rare text again with the search copy in use: its reading, its memory and the time a lookup in
// it takes, then the first rows for every sort, until a screenful stands and until the search
// itself has ended, whose rows must be the ones shown.
void withSearchCopy(QSqlDatabase db, GoodsListModel &model, QLineEdit &box, double bySer, bool plans)
{
    const double before = BenchResidentMemory().first;
    QElapsedTimer clock;
    clock.start();
    model.renewSearchCopy();
    QEventLoop loop;
    QObject::connect(model.searchCopy(), &GoodsSearchCopyKeeper::renewed, &loop, &QEventLoop::quit);
    loop.exec();
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    // The keys' connection attaches once the copy stands, as it does long before a clerk types.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    const std::shared_ptr<const GoodsSearchCopy> copy = model.searchCopy()->copy();
    std::printf("  search copy: read in %.0f ms, %lld rows, %.1f MB held (%.0f bytes a row), resident "
                "memory %.1f MB more\n",
        readMs, static_cast<long long>(copy->rowCount()), double(copy->bytes()) / 1048576,
        double(copy->bytes()) / double(std::max<qsizetype>(1, copy->rowCount())),
        BenchResidentMemory().first - before);
    for (const QString &text :
        { kRareText, QStringLiteral("4_4321"), QStringLiteral("ないもの"), QStringLiteral("49") }) {
        clock.restart();
        const auto sers = copy->candidates(GoodsListQuery::searchTests(text), GoodsListQuery::kMaxKeys);
        std::printf("    lookup in the copy, \"%s\": %6.1f ms, %s\n", qPrintable(text),
            double(clock.nsecsElapsed()) / 1e6,
            sers ? qPrintable(QStringLiteral("%1 keys").arg(sers->size()))
                 : qPrintable(QStringLiteral("more than %1 keys").arg(GoodsListQuery::kMaxKeys)));
    }
    std::printf("  %-28s %-9s %10s %6s %8s %11s %9s %5s %14s\n", "sort, search copy in use", "text",
        "first rows", "rows", "x SER", "screenful", "worst key", "keys", "search ended");
    double worstFirst = 0;
    for (const auto &[sort, label] : everySort()) {
        const GoodsListStatement statement = *GoodsListQuery::search(kRareText, sort);
        const auto sers = copy->candidates(GoodsListQuery::searchTests(kRareText), GoodsListQuery::kMaxKeys);
        if (plans && sers)
            std::printf("  plan by key, %s: %s ...\n", qPrintable(label),
                qPrintable(SqlPlanOf(db, GoodsListQuery::byKeys(statement, *sers).sql).left(60)));
        clock.restart();
        const SearchTiming timing = firstRows(model, statement, box);
        worstFirst = std::max(worstFirst, timing.firstRows);
        QList<QVariantList> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << QVariantList { model.serAt(row).value_or(-1) };
        // The search itself: wait for its rows, which take the place of those shown.
        model.openSearch(statement, GoodsListQuery::searchTitles(sort), kFirstRows);
        clock.restart();
        while (model.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ended = double(clock.nsecsElapsed()) / 1e6;
        QList<QVariantList> searched;
        for (int row = 0; row < model.rowCount() && row < shown.size(); ++row)
            searched << QVariantList { model.serAt(row).value_or(-1) };
        if (searched != shown)
            throw AppError(QStringLiteral("%1: the copy's rows differ from the search's").arg(label));
        std::printf("  %-28s %-9s %7.1f ms %6d %8.0f %8.1f ms %6.1f ms %5d %11.0f ms\n", qPrintable(label),
            "rare", timing.firstRows, timing.firstBatch, timing.firstRows / bySer, timing.screenful,
            timing.worstKey, timing.keys, ended);
        std::fflush(stdout);
    }
    std::printf("  slowest first rows with the search copy: %.1f ms (%.0f x a row by SER)\n", worstFirst,
        worstFirst / bySer);
}

// A goods record as the fill makes them, under a JAN code of its own ("47...").
GoodsRecord benchRecord(qint64 i)
{
    GoodsRecord goods;
    goods.janCode = QStringLiteral("47%1").arg(i, 11, 10, QLatin1Char('0'));
    goods.goodsCode = QStringLiteral("NC%1").arg(i, 7, 10, QLatin1Char('0'));
    goods.goodsName = QStringLiteral("追加商品 ハンドクリーム %1").arg(i);
    goods.makerName = QStringLiteral("メーカー");
    goods.price1 = int(100 + i % 20000);
    goods.price2 = int((100 + i % 20000) * 3 / 2);
    goods.tax1 = QStringLiteral("1");
    goods.taxfreeGoodsType = QStringLiteral("1");
    goods.taxfreeLqIndividual = QStringLiteral("0");
    return goods;
}

// Milliseconds of `inserts` entry-window inserts (each its own transaction) and of one import's
// update-or-insert of `imported` new rows, on the file behind `connection`; `round` keeps codes apart.
std::pair<double, double> insertCosts(const QString &connection, int round, int inserts, int imported)
{
    GoodsDatabase goods(connection);
    const qint64 base = qint64(round) * 1000000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < inserts; ++i)
        goods.insertGoods(benchRecord(base + i));
    const double insertMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    goods.updateOrInsertByJan(imported, [&](int i) { return benchRecord(base + 500000 + i); });
    return { insertMs, double(timer.nsecsElapsed()) / 1e6 };
}

// What the search copy's reading costs this program's writes, which renew it: entry-window inserts
// and an import while a copy is read on a connection of its own, against the same alone, in turn.
void copyReadCosts(const QString &connection)
{
    constexpr int kInserts = 500;
    constexpr int kImported = 5000;
    double alone[2] = { 1e18, 1e18 };
    double reading[2] = { 1e18, 1e18 };
    int round = 100;
    for (int k = 0; k < 3; ++k) {
        const auto [insertMs, importMs] = insertCosts(connection, round++, kInserts, kImported);
        alone[0] = std::min(alone[0], insertMs);
        alone[1] = std::min(alone[1], importMs);
        std::atomic<bool> stop { false };
        std::thread reader([&] {
            const ClonedConnection clone(connection, QStringLiteral("copy-read"));
            try {
                while (!stop.load())
                    GoodsSearchCopy::read(
                        QSqlDatabase::database(clone.name(), false), [&] { return stop.load(); });
            } catch (const AppError &error) {
                std::printf("    copy not read: %s\n", qPrintable(error.message()));
            }
        });
        QThread::msleep(300);
        const auto [readingInsertMs, readingImportMs] = insertCosts(connection, round++, kInserts, kImported);
        reading[0] = std::min(reading[0], readingInsertMs);
        reading[1] = std::min(reading[1], readingImportMs);
        stop.store(true);
        reader.join();
    }
    std::printf("  cost of reading the search copy meanwhile, best of 3 rounds in turn:\n");
    std::printf("    %d entry-window inserts: %8.1f ms alone, %8.1f ms while a copy is read: %.2f x\n",
        kInserts, alone[0], reading[0], reading[0] / alone[0]);
    std::printf("    import of %d new rows: %8.1f ms alone, %8.1f ms while a copy is read: %.2f x\n",
        kImported, alone[1], reading[1], reading[1] / alone[1]);
}

// The sort indexes' cost: the same inserts into two copies of the kept file, one of them with the
// goods list's sort indexes switched off, in turn, the best of five rounds each.
void indexCosts(const QString &path)
{
    QStringList sortIndexes;
    for (const auto &[name, statement] : GoodsDatabase::scriptIndexes())
        if (name != QLatin1String("GOODS_JAN_CODE_IDX"))
            sortIndexes << name;
    const QString with = path + QStringLiteral(".with");
    const QString without = path + QStringLiteral(".without");
    for (const QString &copy : { with, without }) {
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            throw AppError(QStringLiteral("cannot copy %1").arg(path));
    }
    const QString withName = QStringLiteral("cost-with");
    const QString withoutName = QStringLiteral("cost-without");
    AttachBenchDatabase(with, withName);
    {
        QSqlDatabase bare = AttachBenchDatabase(without, withoutName);
        for (const QString &name : sortIndexes)
            RunBenchStatement(bare, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(name));
    }
    constexpr int kInserts = 1000;
    constexpr int kImported = 20000;
    double best[2][2] = { { 1e18, 1e18 }, { 1e18, 1e18 } };
    for (int round = 1; round <= 5; ++round) {
        for (int file = 0; file < 2; ++file) {
            const auto [insertMs, importMs]
                = insertCosts(file == 0 ? withoutName : withName, round, kInserts, kImported);
            best[file][0] = std::min(best[file][0], insertMs);
            best[file][1] = std::min(best[file][1], importMs);
        }
    }
    std::printf("  cost of the %lld sort indexes together, best of 5 rounds in turn:\n",
        static_cast<long long>(sortIndexes.size()));
    std::printf("    %d entry-window inserts (a transaction each): %8.1f ms without, %8.1f ms with: %.2f x\n",
        kInserts, best[0][0], best[1][0], best[1][0] / best[0][0]);
    std::printf("    import of %d new rows (update or insert):    %8.1f ms without, %8.1f ms with: %.2f x\n",
        kImported, best[0][1], best[1][1], best[1][1] / best[0][1]);
    // Each index alone: switched on by itself in the file without them, the import timed against
    // the same import with none, in turn.
    std::printf("    each index alone, the import's time with it / without any:\n");
    QSqlDatabase bare = QSqlDatabase::database(withoutName);
    int round = 10;
    for (const QString &name : sortIndexes) {
        double alone = 1e18;
        double none = 1e18;
        for (int k = 0; k < 2; ++k) {
            none = std::min(none, insertCosts(withoutName, round++, 0, kImported / 4).second);
            RunBenchStatement(bare, QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
            alone = std::min(alone, insertCosts(withoutName, round++, 0, kImported / 4).second);
            RunBenchStatement(bare, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(name));
        }
        std::printf("      %-26s %.2f x\n", qPrintable(name), alone / none);
        std::fflush(stdout);
    }
    bare = QSqlDatabase();
    copyReadCosts(withName);
    for (const QString &name : { withName, withoutName }) {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    QFile::remove(with);
    QFile::remove(without);
}

void bench(int rows, const QString &path, bool plans)
{
    QSqlDatabase db = AttachBenchDatabase(path, kConnection);
    QRandomGenerator random(4711);
    // Warm the engine and the file cache so that every figure starts alike.
    timedCount(db, QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE"));
    const double bySer
        = lookup(db, QStringLiteral("SER = ?"), 3000, [&] { return int(random.bounded(rows)) + 1; });
    const double byJan
        = lookup(db, QStringLiteral("JAN_CODE = ?"), 3000, [&] { return janOf(random.bounded(rows)); });
    std::printf("%d goods rows:\n", rows);
    std::printf("  a row by SER (primary key)  %8.3f ms\n", bySer);
    std::printf("  a row by JAN code           %8.3f ms  %6.1f x by SER\n", byJan, byJan / bySer);
    searches(db, bySer, plans);
    db.close();
    indexCosts(path);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool plans = arguments.removeAll(QStringLiteral("--plans")) > 0;
    return RunBench([&] {
        const BenchDataFolder folder(arguments);
        const int rows = arguments.isEmpty() ? 1000000 : arguments.first().toInt();
        const QString path = databaseFile(folder.path(), rows);
        bench(rows, path, plans);
        QSqlDatabase::removeDatabase(kConnection);
    });
}
