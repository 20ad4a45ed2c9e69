#include "goods_editor/GoodsImportRegistration.h"

#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsImportRules.h"
#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <functional>
#include <optional>
#include <utility>

using namespace GoodsImportRules;

namespace {

constexpr int kRowsPerProgressStep = 500;
// A failed statement is named by the column after the last field.
constexpr int kStatementColumn = kColumns;

// The grid's JAN codes that the table holds already, and how many rows hold a code. The stored
// codes are read one by one and only those of the grid are kept: a table of a million goods is
// never held in memory.
struct StoredCodes {
    QSet<QString> codes;
    qint64 rows = 0;
};

StoredCodes storedAmong(QSqlDatabase db, const GoodsImportRows &rows)
{
    QSet<QString> grid;
    grid.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (const QString key = rows.cellView(i, ColJan).trimmed().toString(); !key.isEmpty())
            grid.insert(key);
    return RunInTransaction(db, [&] {
        StoredCodes stored;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlExec(query, QStringLiteral("SELECT JAN_CODE FROM GOODS_TABLE WHERE JAN_CODE IS NOT NULL"));
        while (query.next()) {
            ++stored.rows;
            if (const QString code = TrimCharPadding(query.value(0).toString()).trimmed();
                grid.contains(code))
                stored.codes.insert(code);
        }
        return stored;
    });
}

qint64 storedRows(QSqlDatabase db)
{
    return RunInTransaction(db, [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlExec(query, QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE"));
        return query.next() ? query.value(0).toLongLong() : 0;
    });
}

// A write of this many rows or more rebuilds the goods list's sort indexes once afterwards, rather
// than keeping them up to date row by row, when the table will hold no more than kBulkShare times
// the rows written: one pass of each index over the table then costs less than the rows' inserts
// into it (about a quarter as much a row).
constexpr int kBulkRows = 5000;
constexpr int kBulkShare = 3;

} // namespace

GoodsImportRegistration::GoodsImportRegistration(QString connectionName)
    : m_connectionName(std::move(connectionName))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString GoodsImportRegistration::dataErrorText(const QString &rowNumber, int gridColumn, const QString &error)
{
    return rowNumber + QStringLiteral("行目 ") + QString::number(gridColumn + 1)
        + QStringLiteral("列目 データエラー:入力値を確認してください。") + QStringLiteral("\r\n") + error
        + QStringLiteral("\r\n\r\n") + QStringLiteral("登録を中止します。");
}

QString GoodsImportRegistration::duplicateText(const QString &rowNumber, const QString &janCode)
{
    return rowNumber + QStringLiteral("行目 データエラー:") + janCode
        + QStringLiteral(" JANコードが重複しています。上書きしますか？");
}

namespace {

// The questions, before anything is written: the rows to write, as indexes into `rows`, a later row
// with the same code in its earlier one's place. A code counts as stored when the table holds it (a
// new registration empties the table first) or an earlier row of the grid takes it.
QList<int> acceptedRows(const GoodsImportRows &rows, const QSet<QString> &stored,
    const GoodsImportRegistrationHooks &hooks, const std::function<void(int)> &report)
{
    std::optional<DuplicateAnswer> kept;
    QHash<QString, qsizetype> taken; // JAN code -> its place in `accepted`
    QList<int> accepted;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (i % kRowsPerProgressStep == 0)
            report(i);
        const QString jan = rows.cell(i, ColJan);
        const QString key = jan.trimmed();
        if (!key.isEmpty() && (stored.contains(key) || taken.contains(key))) {
            DuplicateAnswer answer = kept.value_or(DuplicateAnswer::No);
            if (kept != DuplicateAnswer::YesToAll && kept != DuplicateAnswer::NoToAll) {
                answer = hooks.askDuplicate
                    ? hooks.askDuplicate(GoodsImportRegistration::duplicateText(rows.cell(i, ColNumber), jan))
                    : DuplicateAnswer::No;
                kept = answer;
            }
            if (answer == DuplicateAnswer::No || answer == DuplicateAnswer::NoToAll)
                continue;
            if (const auto earlier = taken.constFind(key); earlier != taken.constEnd()) {
                accepted[*earlier] = i; // overwrites the earlier row, as the update by JAN code would
                continue;
            }
        }
        if (!key.isEmpty())
            taken.insert(key, accepted.size());
        accepted << i;
    }
    return accepted;
}

// Every row checked before the first is written: the message of the first that cannot be stored.
QString firstFault(const GoodsImportRows &rows, const QList<int> &accepted, bool checkDigit)
{
    for (int index : accepted) {
        const QStringList row = rows.row(index);
        if (row.value(ColJan).isEmpty())
            return row.value(ColNumber) + QStringLiteral("行目 JANコードが空白です")
                + QStringLiteral("\r\n\r\n") + QStringLiteral("登録を中止します。");
        if (const auto fault = checkRow(row, checkDigit))
            return GoodsImportRegistration::dataErrorText(row.value(ColNumber), fault->column, fault->text);
    }
    return {};
}

// The sort indexes switched off for a bulk write of `count` rows into a table of `before` rows.
QStringList switchOffForBulk(GoodsDatabase &goods, qint64 before, int count)
{
    if (before + count > qint64(kBulkShare) * count)
        return {};
    return goods.switchOffSortIndexes();
}

} // namespace

GoodsImportRegistrationOutcome GoodsImportRegistration::run(
    Mode mode, const GoodsImportRows &rows, bool checkDigit, const GoodsImportRegistrationHooks &hooks)
{
    GoodsImportRegistrationOutcome outcome;
    GoodsDatabase goods(m_connectionName);
    goods.setClock(m_clock);
    const int total = int(rows.size());
    auto report = [&](int done) {
        if (hooks.progress)
            hooks.progress(done, total * 2);
    };

    QSqlDatabase db;
    StoredCodes stored;
    try {
        db = goods.open();
    } catch (const AppError &error) {
        outcome.message = error.message();
        return outcome;
    }
    if (mode == Mode::Add && total > 0) {
        try {
            stored = storedAmong(db, rows);
        } catch (const AppError &error) {
            outcome.message = dataErrorText(rows.cell(0, ColNumber), 0, error.message());
            return outcome;
        }
    }
    const QList<int> accepted = acceptedRows(rows, stored.codes, hooks, report);
    // The records are made again one at a time as they are written, so that only the grid holds them.
    outcome.message = firstFault(rows, accepted, checkDigit);
    if (!outcome.message.isEmpty())
        return outcome;

    const int count = int(accepted.size());
    const auto recordAt = [&](int index) { return recordOf(rows.row(accepted.at(index))); };
    int current = -1;
    const auto beforeRow = [&](int index) {
        current = index;
        if (index % kRowsPerProgressStep == 0)
            report(total + int(qint64(index) * total / qMax(1, count)));
    };
    QStringList switchedOff;
    try {
        if (count >= kBulkRows)
            switchedOff = switchOffForBulk(goods, mode == Mode::Add ? stored.rows : storedRows(db), count);
    } catch (const AppError &error) {
        qWarning("sort indexes kept on: %s", qPrintable(error.message()));
    }
    // Switched on again however the write ends.
    const auto switchOnAgain = [&] {
        for (const QString &failure : goods.switchOnIndexes(std::exchange(switchedOff, {})))
            qWarning("sort index not switched on: %s", qPrintable(failure));
    };
    auto switchOn = qScopeGuard(switchOnAgain);
    try {
        if (mode == Mode::Replace)
            goods.replaceAllGoods(count, recordAt, beforeRow);
        else
            goods.updateOrInsertByJan(count, recordAt, beforeRow);
    } catch (const AppError &error) {
        if (current >= 0 && current < count)
            outcome.message = dataErrorText(
                rows.cell(accepted.at(current), ColNumber), kStatementColumn, error.message());
        else
            outcome.message
                = error.message() + QStringLiteral("\r\n\r\n") + QStringLiteral("登録を中止します。");
        return outcome;
    }
    switchOnAgain();
    report(total * 2);
    outcome.stored = true;
    return outcome;
}
