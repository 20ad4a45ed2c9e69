/*
 * Copies one key range of records and answers from the headquarters database into the local one.
 * RebuildFromHeadquarters checks the settings, opens both connections and turns the result into an
 * outcome. run() walks the headers and then the answers, handing each row to rebuildRecord or
 * rebuildAnswer, which delete the local rows of the same key, insert the new ones and fetch the
 * child rows with a second query. The progress figures and m_lowest build up in members across
 * both loops, and the generator is looked at only after the local transaction has ended.
 */
#include "transmission/HeadquartersRebuild.h"

#include "core/CycleConnection.h"
#include "core/HeadquartersKeys.h"
#include "shared/SqlHelpers.h"
#include "transmission/HeadquartersCopy.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QStringList kHeaderKey { QStringLiteral("MASTER_SER") };
const QStringList kAnswerKeys { QStringLiteral("REC_MASTER_SER"), QStringLiteral("SEND_MASTER_SER") };

// The key column both limits and sorts the rows. BETWEEN takes in both ends, so the second bound
// value must be the last key wanted, not one past it.
QString selectInRange(const QStringList &columns, const QString &table, const QString &key)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ? AND ? ORDER BY %3")
        .arg(columns.join(QStringLiteral(", ")), table, key);
}

int countInRange(QSqlDatabase db, const QString &table, const QString &key, qint64 from, qint64 to)
{
    QSqlQuery query(db);
    SqlPrepare(query, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 BETWEEN ? AND ?").arg(table, key));
    query.addBindValue(qlonglong(from));
    query.addBindValue(qlonglong(to));
    SqlExec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

void execWithKey(QSqlQuery &query, const QString &statement, qint64 key)
{
    SqlPrepare(query, statement);
    query.addBindValue(qlonglong(key));
    SqlExec(query);
}

// A step of 0 makes GEN_ID return the current value without using up a number.
qint64 generatorValue(QSqlDatabase db)
{
    QSqlQuery query(db);
    SqlExec(query, QStringLiteral("SELECT GEN_ID(gen_master_ser, 0) FROM RDB$DATABASE"));
    if (!query.next())
        throw AppError(QStringLiteral("データベースエラー：gen_master_ser を読めません。"));
    return query.value(0).toLongLong();
}

} // namespace

HeadquartersRebuild::HeadquartersRebuild(
    QSqlDatabase local, QSqlDatabase headquarters, qint64 keyOffset, Progress progress)
    : m_local(std::move(local))
    , m_hq(std::move(headquarters))
    , m_offset(keyOffset)
    , m_progress(std::move(progress))
{
}

// Counts one header or answer towards m_total; child rows do not count. The progress function may
// be empty, and calling an empty std::function would throw.
void HeadquartersRebuild::step()
{
    ++m_done;
    if (m_progress)
        m_progress(m_done, m_total);
}

HeadquartersRebuildCounts HeadquartersRebuild::run()
{
    HeadquartersRebuildCounts counts;
    m_done = 0;
    m_lowest = 0;
    const qint64 from = m_offset;
    const qint64 to = HeadquartersKeys::rangeEnd(m_offset);
    // Headquarters is only read; its snapshot keeps the counts and the rows in step.
    RunInTransaction(m_hq, [&] {
        // Counted before a row is copied so that progress has a fixed end: 3 headers and 2 answers
        // give m_total 5, and the calls go from (0, 5) to (5, 5).
        m_total = countInRange(m_hq, QStringLiteral("HEADER_TABLE"), QStringLiteral("MASTER_SER"), from, to)
            + countInRange(
                m_hq, QStringLiteral("REC_HEADER_TABLE"), QStringLiteral("REC_MASTER_SER"), from, to);
        if (m_progress)
            m_progress(0, m_total);
        // Both loops run in this one local transaction, so an error in the last answer also undoes
        // the records written before it.
        RunInTransaction(m_local, [&] {
            QSqlQuery headers(m_hq);
            headers.setForwardOnly(true);
            SqlPrepare(headers,
                selectInRange(kHeaderKey + HeadquartersCopy::headerColumns(), QStringLiteral("HEADER_TABLE"),
                    QStringLiteral("MASTER_SER")));
            headers.addBindValue(qlonglong(from));
            headers.addBindValue(qlonglong(to));
            SqlExec(headers);
            while (headers.next())
                rebuildRecord(headers.record(), counts);

            QSqlQuery answers(m_hq);
            answers.setForwardOnly(true);
            // Both keys lead the column list because rebuildAnswer takes REC_MASTER_SER from
            // position 0 and SEND_MASTER_SER from position 1.
            SqlPrepare(answers,
                selectInRange(kAnswerKeys + HeadquartersCopy::answerColumns(),
                    QStringLiteral("REC_HEADER_TABLE"), QStringLiteral("REC_MASTER_SER")));
            answers.addBindValue(qlonglong(from));
            answers.addBindValue(qlonglong(to));
            SqlExec(answers);
            while (answers.next())
                rebuildAnswer(answers.record(), counts);
        });
    });

    // Generators ignore transactions: raised once, after the rows are safely in.
    counts.generator = generatorValue(m_local);
    // This only ever raises the generator: with m_lowest at 120, a current value of 150 stays,
    // while 100 becomes 120.
    if (m_lowest > counts.generator) {
        QSqlQuery query(m_local);
        // A number of our own making, never typed text.
        SqlExec(query, QStringLiteral("SET GENERATOR gen_master_ser TO %1").arg(m_lowest));
        counts.generator = generatorValue(m_local);
    }
    return counts;
}

void HeadquartersRebuild::rebuildRecord(const QSqlRecord &header, HeadquartersRebuildCounts &counts)
{
    const qint64 hqKey = header.value(0).toLongLong();
    const qint64 key = HeadquartersKeys::toLocal(hqKey, m_offset);
    QSqlQuery query(m_local);
    // A delete that finds no row changes nothing, so new and existing keys take the same path. The
    // lines go before the header they belong to.
    execWithKey(query, QStringLiteral("DELETE FROM DETAILS_TABLE WHERE MASTER_SER = ?"), key);
    execWithKey(query, QStringLiteral("DELETE FROM HEADER_TABLE WHERE MASTER_SER = ?"), key);

    const QStringList &columns = HeadquartersCopy::headerColumns();
    SqlPrepare(query,
        SqlInsertStatement(
            QStringLiteral("HEADER_TABLE"), kHeaderKey + columns + QStringList { QStringLiteral("COPY") }));
    // Values are bound by position, so they must follow the insert's column order: key, copied
    // columns, COPY.
    query.addBindValue(qlonglong(key));
    for (const QString &column : columns)
        query.addBindValue(HeadquartersCopy::trimmedValue(header.value(column)));
    query.addBindValue(QStringLiteral("1"));
    SqlExec(query);

    QSqlQuery lines(m_hq);
    lines.setForwardOnly(true);
    const QStringList &lineColumns = HeadquartersCopy::detailColumns();
    // Headquarters holds the lines under its own key, while the inserts below use the local key;
    // mixing up the two would read or write another record's lines.
    execWithKey(lines,
        QStringLiteral("SELECT ") + lineColumns.join(QStringLiteral(", "))
            + QStringLiteral(" FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL"),
        hqKey);
    // Prepared once and run per line: after each exec, addBindValue starts again at the first
    // placeholder.
    SqlPrepare(query, SqlInsertStatement(QStringLiteral("DETAILS_TABLE"), kHeaderKey + lineColumns));
    while (lines.next()) {
        query.addBindValue(qlonglong(key));
        for (const QString &column : lineColumns)
            query.addBindValue(HeadquartersCopy::trimmedValue(lines.value(column)));
        SqlExec(query);
    }
    m_lowest = qMax(m_lowest, key % 10'000'000);
    ++counts.records;
    step();
}

void HeadquartersRebuild::rebuildAnswer(const QSqlRecord &answer, HeadquartersRebuildCounts &counts)
{
    const qint64 hqKey = answer.value(0).toLongLong();
    const qint64 key = HeadquartersKeys::toLocal(hqKey, m_offset);
    const QVariant hqSendKey = answer.value(1);
    // A null SEND_MASTER_SER must stay null: toLongLong() would make it 0, which would then be
    // shifted like a real key.
    const QVariant sendKey = hqSendKey.isNull()
        ? hqSendKey
        : QVariant(qlonglong(HeadquartersKeys::toLocal(hqSendKey.toLongLong(), m_offset)));
    QSqlQuery query(m_local);
    // An answer of the same key is replaced, as records are.
    execWithKey(query, QStringLiteral("DELETE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ?"), key);
    execWithKey(query, QStringLiteral("DELETE FROM REC_HEADER_TABLE WHERE REC_MASTER_SER = ?"), key);

    const QStringList &columns = HeadquartersCopy::answerColumns();
    SqlPrepare(query,
        SqlInsertStatement(QStringLiteral("REC_HEADER_TABLE"),
            kAnswerKeys + columns + QStringList { QStringLiteral("COPY") }));
    query.addBindValue(qlonglong(key));
    query.addBindValue(sendKey);
    for (const QString &column : columns)
        query.addBindValue(answer.value(column));
    query.addBindValue(QStringLiteral("1"));
    SqlExec(query);

    QSqlQuery codes(m_hq);
    codes.setForwardOnly(true);
    execWithKey(codes,
        QStringLiteral(
            "SELECT DETAILNO, ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ? ORDER BY DETAILNO"),
        hqKey);
    SqlPrepare(query,
        SqlInsertStatement(QStringLiteral("REC_DETAILS_TABLE"),
            { QStringLiteral("REC_MASTER_SER"), QStringLiteral("DETAILNO"), QStringLiteral("ERR_CODE") }));
    while (codes.next()) {
        query.addBindValue(qlonglong(key));
        query.addBindValue(codes.value(0));
        query.addBindValue(codes.value(1));
        SqlExec(query);
    }
    m_lowest = qMax(m_lowest, key);
    ++counts.answers;
    step();
}

RebuildOutcome RebuildFromHeadquarters(
    const RebuildRequest &request, const HeadquartersRebuild::Progress &progress)
{
    RebuildOutcome outcome;
    const std::optional<qint64> offset = HeadquartersKeys::shopKeyOffset(request.hq.shopDbId);
    ConnectionTarget hq { {}, request.hq.user, request.hq.password };
    try {
        // Thrown inside the try so that a bad shop id and an AppError from headquartersName end in
        // the same BadSettings outcome, before a connection is opened.
        if (!offset)
            throw AppError(HeadquartersKeys::kBadShopIdMessage);
        hq.databaseName = KestrelDatabase::headquartersName(request.hq.server, request.hq.dataDbId);
    } catch (const AppError &error) {
        outcome.kind = RebuildOutcome::Kind::BadSettings;
        outcome.error = error.message();
        return outcome;
    }

    CycleConnection local(QStringLiteral("KestrelRebuildLocal"), request.local);
    if (!local.answers()) {
        outcome.kind = RebuildOutcome::Kind::LocalConnectFailed;
        outcome.error = local.error();
        return outcome;
    }
    CycleConnection server(QStringLiteral("KestrelRebuildHq"), hq);
    if (!server.answers()) {
        outcome.kind = RebuildOutcome::Kind::HeadquartersConnectFailed;
        outcome.error = server.error();
        return outcome;
    }
    try {
        // The HeadquartersRebuild is a temporary, so its copies of the two database handles are
        // gone at the end of this statement, before the connections are closed. If run() throws,
        // nothing is assigned and counts keeps its zeros.
        outcome.counts = HeadquartersRebuild(local.database(), server.database(), *offset, progress).run();
        outcome.kind = RebuildOutcome::Kind::Done;
    } catch (const AppError &error) {
        outcome.kind = RebuildOutcome::Kind::Failed;
        outcome.error = error.message();
    }
    return outcome;
}
