// kestrel_send_result_bench [--data FOLDER] [--plans]
// Times the send-result list through its own classes (SendResultQuery, SendResultCsv) on the kept
// kstl.gdb of 1,000,000 records (BenchRecords): the list of a day, the error view, a word search
// over a day and over a month, the "470" count, the answer viewer of one record and the CSV of a
// day and of a month. Each figure is a median, given as time and as a multiple of a primary-key
// lookup per row; once on the file as filled (its index statistics those of the empty tables, as
// in a shop's file that grew from empty) and once after SET STATISTICS on every index. With
// --plans the engine's plan of every statement is printed as well.

#include "bench/BenchRecords.h"
#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "transmission/SendResultCsv.h"
#include "transmission/SendResultQuery.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace BenchRecords;

namespace {

int kRecords = 1000000; // --records N for a trial on a smaller file

struct Figure {
    double ms = 0;
    qint64 rows = 0;
};

void report(const char *name, const Figure &figure, double keyMs)
{
    // Nothing found: against one row.
    const double perRow = figure.ms / double(std::max<qint64>(1, figure.rows));
    std::printf("  %-44s %10.3f ms %6lld rows %9.2f x a row by key%s\n", name, figure.ms,
        static_cast<long long>(figure.rows), perRow / keyMs, figure.rows == 0 ? " (for one row)" : "");
    std::fflush(stdout);
}

void printPlan(QSqlDatabase db, const char *name, const QString &statement)
{
    std::printf("  plan, %s:\n    %s\n", name,
        qPrintable(SqlPlanOf(db, statement).replace(u'\n', QStringLiteral("\n    "))));
}

SendResultConditions conditions(
    const QDate &first, const QDate &last, bool errorsOnly = false, const QString &words = {})
{
    SendResultConditions made;
    made.firstDay = first;
    made.lastDay = last;
    made.errorsOnly = errorsOnly;
    made.words = words;
    return made;
}

SendResultList searched(QSqlDatabase db, const SendResultConditions &conditions, const QDateTime &now)
{
    SendResultList list = SendResultQuery::search(db, conditions, now);
    if (!list.error.isEmpty() || !list.withGoodsLines)
        throw AppError(QStringLiteral("search failed: ") + list.error);
    return list;
}

void bench(const QString &label, const QString &path, bool plans, const QString &csvPath)
{
    QSqlDatabase db = AttachBenchDatabase(path, kConnection);
    const QDate today = dayOf(kRecords - 1);
    const QDateTime now(today, QTime(18, 0));
    const QDate monthFirst(today.addMonths(-1).year(), today.addMonths(-1).month(), 1);
    const QDate monthLast = monthFirst.addMonths(1).addDays(-1);
    const QString word = QStringLiteral("腕時計");
    const QString nowhere = QStringLiteral("ZZQ");

    const SendResultConditions day = conditions(today, today);
    const SendResultConditions errors = conditions(today.addDays(-7), today, true);
    const SendResultConditions dayWord = conditions(today, today, false, word);
    const SendResultConditions monthWord = conditions(monthFirst, monthLast, false, word);
    const SendResultConditions dayNowhere = conditions(today, today, false, nowhere);
    const SendResultConditions monthNowhere = conditions(monthFirst, monthLast, false, nowhere);
    const SendResultConditions month = conditions(monthFirst, monthLast);

    // Warm the file cache alike for both files.
    RunBenchStatement(db, QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE"));

    QRandomGenerator random(4711);
    QSqlQuery byKey(db);
    byKey.setForwardOnly(true);
    SqlPrepare(byKey, QStringLiteral("SELECT * FROM HEADER_TABLE WHERE MASTER_SER = ?"));
    const auto keyLookup = [&] {
        return medianMs(3000, [&] {
            byKey.bindValue(0, keyOf(int(random.bounded(kRecords))));
            SqlExec(byKey);
            byKey.next();
            byKey.finish();
        });
    };
    // The machine is shared: the lookup is timed before and after the figures, and their mean is
    // the unit.
    const double keyBefore = keyLookup();
    std::vector<std::pair<const char *, Figure>> figures;
    const auto note = [&](const char *name, const Figure &figure) { figures.emplace_back(name, figure); };

    const auto listFigure = [&](int runs, const SendResultConditions &searchedFor) {
        Figure figure;
        figure.ms = medianMs(runs, [&] { figure.rows = searched(db, searchedFor, now).rows.size(); });
        return figure;
    };
    note("list of a day (search: count and list)", listFigure(20, day));
    note("error view (8 days, errors only)", listFigure(20, errors));
    note("word search over a day (a goods name)", listFigure(20, dayWord));
    note("word search over a day (no record has it)", listFigure(20, dayNowhere));
    note("word search over a month (a goods name)", listFigure(3, monthWord));
    note("word search over a month (no record has it)", listFigure(3, monthNowhere));

    const SendResultStatement count = SendResultQuery::recentErrorStatement(now);
    Figure counted;
    counted.ms = medianMs(50, [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query, count.text);
        for (const QVariant &value : count.values)
            query.addBindValue(value);
        SqlExec(query);
        counted.rows = query.next() ? query.value(0).toLongLong() : 0;
    });
    note("\"470\" count (a counted record a row)", counted);

    const QList<QSqlRecord> errorRows = searched(db, errors, now).rows;
    const auto corrected = std::find_if(errorRows.cbegin(), errorRows.cend(), [](const QSqlRecord &row) {
        return SendResultQuery::fieldText(row.value(QStringLiteral("HTTP_STATUS"))) == QStringLiteral("470");
    });
    if (corrected == errorRows.cend())
        throw AppError(QStringLiteral("no \"470\" record in the error view"));
    const QList<QSqlRecord> dayRows = searched(db, day, now).rows;
    for (const auto &[name, row] : { std::pair { "viewer of a \"470\" record (memo lines)", *corrected },
             std::pair { "viewer of an accepted record (memo lines)", dayRows.first() } }) {
        Figure viewer;
        viewer.ms = medianMs(200, [&] { viewer.rows = SendResultQuery::viewerLines(db, row).size(); });
        note(name, viewer);
    }

    const QList<QSqlRecord> monthRows = searched(db, month, now).rows;
    for (const auto &[name, rows, runs] : { std::tuple { "CSV of a day (goods lines)", dayRows, 10 },
             std::tuple { "CSV of a month (goods lines)", monthRows, 3 } }) {
        Figure csv;
        csv.ms = medianMs(runs, [&] {
            const SendResultCsv::Outcome outcome = SendResultCsv::write(db, rows, csvPath);
            if (!outcome.written)
                throw AppError(outcome.error);
            csv.rows = outcome.lines;
        });
        note(name, csv);
    }

    const double keyAfter = keyLookup();
    const double keyMs = (keyBefore + keyAfter) / 2;
    std::printf("%s (%s):\n", qPrintable(label), qPrintable(path));
    std::printf("  %-44s %10.4f ms (%.4f before the figures, %.4f after)\n", "a row by key (MASTER_SER = ?)",
        keyMs, keyBefore, keyAfter);
    for (const auto &[name, figure] : figures)
        report(name, figure, keyMs);

    if (plans) {
        printPlan(db, "list", SendResultQuery::listStatement(day, true).text);
        printPlan(db, "error view", SendResultQuery::listStatement(errors, true).text);
        printPlan(db, "word search", SendResultQuery::listStatement(dayWord, true).text);
        printPlan(db, "\"470\" count", count.text);
        printPlan(db, "viewer's answer",
            QStringLiteral("SELECT FIRST 1 REC_MASTER_SER, RECEIVENO FROM REC_HEADER_TABLE "
                           "WHERE SEND_MASTER_SER = ? ORDER BY REC_MASTER_SER DESC"));
        printPlan(db, "viewer's codes",
            QStringLiteral(
                "SELECT ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ? ORDER BY DETAILNO"));
        printPlan(db, "CSV's lines",
            QStringLiteral("SELECT %1 FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL, DETAILS_SER")
                .arg(SendResultCsv::lineColumns().join(QStringLiteral(", "))));
    }
    db.close();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool plans = arguments.contains(QStringLiteral("--plans"));
    return RunBench([&] {
        const KeptRecords kept(arguments, kRecords);
        kRecords = kept.records();
        const QTemporaryDir temporary;
        const QString csvPath = temporary.filePath(QStringLiteral("send-result.csv"));
        kept.benchBoth(
            [&](const QString &label, const QString &path) { bench(label, path, plans, csvPath); });
    });
}
