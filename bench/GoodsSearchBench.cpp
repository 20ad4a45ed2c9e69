// pantrix_search_bench [--data FOLDER] [--indexes] [ROWS]
// Times the goods list's search (the statements of GoodsListQuery, read through GoodsListFetcher as
// the main window reads them) on an embedded goods database of ROWS rows (1,000,000 unless given),
// against a primary-key lookup by SER and a lookup by JAN code in the same run: the first rows and
// the whole result for a common text ("49"), a rare one and the empty box, by JAN code (indexed) and
// by selling price (a sort), and how long a key press waits while such a search runs. The file is
// made once and kept in FOLDER (default: a temporary one), named after its size and the table script.
// With --indexes the run adds, and drops again at its end, an index on (PRICE2, SER) and a descending
// one on JAN_CODE, to weigh what they would give.

#include "bench/BenchDatabase.h"
#include "goods_editor/GoodsListFetcher.h"
#include "goods_editor/GoodsListQuery.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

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
    RunBenchStatement(db, QStringLiteral("SET STATISTICS INDEX GOODS_JAN_CODE_IDX"));
}

QString databaseFile(const QString &folder, int rows)
{
    const QString script = DatabaseCreationScript(QStringLiteral("qn_goods.gdb"));
    return KeptBenchDatabase(folder, QStringLiteral("goods-%1").arg(rows), script + kRareText, script,
        [rows](QSqlDatabase db) { fill(db, rows); });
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

struct Search {
    const char *label;
    QString text;
    TColumnSort sort;
};

struct SearchTiming {
    double firstRows = 0; // ms until the first batch is handed on
    double whole = 0; // ms to read every row
    qint64 rows = 0;
    double worstKey = 0; // ms a key press waited while the search ran
    int keys = 0;
};

// The first rows through the fetcher, as the window gets them, while keys are typed into a box every
// 10 ms; each key's wait is the time from its posting to the box's change.
SearchTiming firstRows(GoodsListFetcher &fetcher, const GoodsListStatement &statement, QLineEdit &box)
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
    const QMetaObject::Connection handed
        = QObject::connect(&fetcher, &GoodsListFetcher::batchReady, &loop, [&](const GoodsListBatch &batch) {
              timing.firstRows = double(clock.nsecsElapsed()) / 1e6;
              if (!batch.error.isEmpty())
                  std::fprintf(stderr, "%s\n", qPrintable(batch.error));
              loop.quit();
          });
    clock.start();
    typing.start();
    fetcher.start(statement, kFirstRows);
    loop.exec();
    QObject::disconnect(handed);
    return timing;
}

void wholeResult(QSqlDatabase db, const GoodsListStatement &statement, SearchTiming &timing)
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
    const int columns = GoodsListQuery::kColumnCount;
    while (query.next()) {
        for (int column = 0; column < columns; ++column)
            query.value(column);
        ++timing.rows;
    }
    timing.whole = double(timer.nsecsElapsed()) / 1e6;
}

void bench(int rows, const QString &path, bool indexes)
{
    QSqlDatabase db = AttachBenchDatabase(path, kConnection);
    const QString kIndexes[] = { QStringLiteral("CREATE INDEX BENCH_PRICE2_IDX ON GOODS_TABLE (PRICE2, SER)"),
        QStringLiteral("CREATE DESCENDING INDEX BENCH_JAN_DESC_IDX ON GOODS_TABLE (JAN_CODE)") };
    if (indexes) {
        for (const QString &index : kIndexes) {
            QElapsedTimer making;
            making.start();
            RunBenchStatement(db, index);
            std::printf("  %s: %.1f s\n", qPrintable(index), double(making.elapsed()) / 1000);
        }
    }
    QRandomGenerator random(4711);
    // Warm the engine and the file cache so that every figure starts alike.
    RunBenchStatement(db, QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE"));
    const double bySer
        = lookup(db, QStringLiteral("SER = ?"), 3000, [&] { return int(random.bounded(rows)) + 1; });
    const double byJan
        = lookup(db, QStringLiteral("JAN_CODE = ?"), 3000, [&] { return janOf(random.bounded(rows)); });
    std::printf("%d goods rows:\n", rows);
    std::printf("  a row by SER (primary key)  %8.3f ms\n", bySer);
    std::printf("  a row by JAN code           %8.3f ms  %6.1f x by SER\n", byJan, byJan / bySer);

    QLineEdit box;
    box.show();
    QCoreApplication::processEvents();
    const auto sortBy = [](int index, bool desc) {
        TColumnSort sort;
        sort.Index = index;
        sort.SortDesc = desc;
        return sort;
    };
    const Search searches[] = {
        { "\"49\", by JAN code", QStringLiteral("49"), sortBy(1, false) },
        { "\"49\", by JAN code descending", QStringLiteral("49"), sortBy(1, true) },
        { "\"49\", by selling price", QStringLiteral("49"), sortBy(8, false) },
        { "rare text, by JAN code", kRareText, sortBy(1, false) },
        { "rare text, by selling price", kRareText, sortBy(8, false) },
        { "empty box, by JAN code", QString(), sortBy(1, false) },
        { "empty box, by selling price", QString(), sortBy(8, false) },
    };
    std::printf("  %-34s %11s %8s %11s %8s %9s %10s %5s\n", "search", "first rows", "x SER", "whole", "x SER",
        "rows", "worst key", "keys");
    // The window's worker keeps its connection: it is attached before the first figure.
    GoodsListFetcher fetcher(kConnection);
    firstRows(fetcher, { QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}, {} }, box);
    for (const Search &search : searches) {
        const GoodsListStatement statement = *GoodsListQuery::search(search.text, search.sort);
        SearchTiming timing = firstRows(fetcher, statement, box);
        wholeResult(db, statement, timing);
        std::printf("  %-34s %8.1f ms %8.0f %8.1f ms %8.0f %9lld %7.1f ms %5d\n", search.label,
            timing.firstRows, timing.firstRows / bySer, timing.whole, timing.whole / bySer,
            static_cast<long long>(timing.rows), timing.worstKey, timing.keys);
        std::fflush(stdout);
    }
    // The worker's statements hold the table, which the drops wait for.
    fetcher.detach();
    if (indexes) {
        RunBenchStatement(db, QStringLiteral("DROP INDEX BENCH_PRICE2_IDX"));
        RunBenchStatement(db, QStringLiteral("DROP INDEX BENCH_JAN_DESC_IDX"));
    }
    db.close();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool indexes = arguments.removeAll(QStringLiteral("--indexes")) > 0;
    return RunBench([&] {
        const BenchDataFolder folder(arguments);
        const int rows = arguments.isEmpty() ? 1000000 : arguments.first().toInt();
        const QString path = databaseFile(folder.path(), rows);
        bench(rows, path, indexes);
        QSqlDatabase::removeDatabase(kConnection);
    });
}
