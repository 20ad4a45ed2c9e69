/*
 * Copies unmarked purchase records, then unmarked answers, from the local Firebird database to the
 * headquarters one. CopyToServer runs copyBatches once for each kind, with writeRecord or
 * writeAnswer as the writing step. Every row that is not stopped or refused goes through a local
 * read of its child rows, one headquarters transaction and then markCopied. The counts gather in
 * m_result, a member that each pass resets, so one object must not run two passes at the same
 * time.
 */
#include "transmission/HeadquartersCopy.h"

#include "core/HeadquartersKeys.h"
#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

#include <QSqlQuery>
#include <limits>
#include <vector>

namespace {

// The key column has to lead the list, because copyBatches takes the key from position 0 of the
// row.
QString columnList(const QStringList &first, const QStringList &rest)
{
    return (first + rest).join(QStringLiteral(", "));
}

QString upsertStatement(const QString &table, const QStringList &columns, const QString &matching)
{
    // The prefix joins the helper's INSERT text to form Firebird's UPDATE OR INSERT. A row whose
    // matching column has the same value is updated, otherwise one is inserted, so a repeated copy
    // makes no second row.
    return QStringLiteral("UPDATE OR ") + SqlInsertStatement(table, columns)
        + QStringLiteral(" MATCHING (%1)").arg(matching);
}

// A key column read as a 64-bit integer; NULL stays NULL.
QVariant movedKey(const QVariant &value, qint64 offset)
{
    // Without this test NULL would read as 0 and be moved as if it were a real key.
    if (value.isNull())
        return QVariant(QMetaType::fromType<qlonglong>());
    return qlonglong(HeadquartersKeys::toHeadquarters(value.toLongLong(), offset));
}

// An alias for RDB$RECORD_VERSION, so that the version can be looked up by name in the row.
// Firebird changes that value when another transaction updates the row.
const QString kVersionColumn = QStringLiteral("ROW_VERSION");

std::vector<QSqlRecord> readAll(QSqlQuery &query)
{
    // Holds the rows in memory so that the transaction can end before they are used.
    std::vector<QSqlRecord> rows;
    while (query.next())
        rows.push_back(query.record());
    return rows;
}

} // namespace

HeadquartersCopy::HeadquartersCopy(
    QSqlDatabase local, QSqlDatabase headquarters, qint64 keyOffset, HeadquartersCopyOptions options)
    : m_local(std::move(local))
    , m_hq(std::move(headquarters))
    , m_offset(keyOffset)
    , m_options(std::move(options))
{
}

const QStringList &HeadquartersCopy::headerColumns()
{
    // The same list builds the local SELECT, the headquarters statement and the order of bound
    // values. A column added here is therefore read and written without further edits, but must
    // exist in both databases.
    static const QStringList columns { QStringLiteral("SENDERID"), QStringLiteral("SENDERIDTYPE"),
        QStringLiteral("SENDNO"), QStringLiteral("PROCEDURESID"), QStringLiteral("VERSION_"),
        QStringLiteral("NAME"), QStringLiteral("NATION"), QStringLiteral("BIRTH"), QStringLiteral("STATUS"),
        QStringLiteral("LANDDATE"), QStringLiteral("DOCTYPE"), QStringLiteral("PASSPORTNO"),
        QStringLiteral("LANDINGPERMITNO"), QStringLiteral("PORTTYPE"), QStringLiteral("DEPARTDATE"),
        QStringLiteral("PORT"), QStringLiteral("VEHICLE"), QStringLiteral("SHOPID"),
        QStringLiteral("SHOPTYPE"), QStringLiteral("SUMORNOT"), QStringLiteral("SHOPNAME"),
        QStringLiteral("SHOPPLACE"), QStringLiteral("BIZNAME"), QStringLiteral("BIZPLACE"),
        QStringLiteral("SELLDATE"), QStringLiteral("SELLTIME"), QStringLiteral("RECEIPTNO"),
        QStringLiteral("TRANSORNOT"), QStringLiteral("TRANSNAME"), QStringLiteral("GENERALTOTAL"),
        QStringLiteral("CONSUMTOTAL"), QStringLiteral("LQEXEMPTORNOT"), QStringLiteral("LQTOTAL"),
        QStringLiteral("LQTOTALNUM"), QStringLiteral("NOTE"), QStringLiteral("HTTP_STATUS") };
    return columns;
}

const QStringList &HeadquartersCopy::detailColumns()
{
    // Serves both the local SELECT and the headquarters INSERT, so the two keep the same columns
    // in the same order.
    static const QStringList columns { QStringLiteral("SERIAL"), QStringLiteral("GOODSTYPE"),
        QStringLiteral("GOODS_NAME"), QStringLiteral("JANCODE"), QStringLiteral("NUMBER"),
        QStringLiteral("UNIT"), QStringLiteral("UNITPRICE"), QStringLiteral("PRICE"),
        QStringLiteral("REDUCED"), QStringLiteral("LQINDIVIDUAL"), QStringLiteral("LQCODE"),
        QStringLiteral("LQALCOHOL"), QStringLiteral("LQTAXRATE"), QStringLiteral("LQCAPACITY"),
        QStringLiteral("LQNUMBER"), QStringLiteral("SENDNO") };
    return columns;
}

const QStringList &HeadquartersCopy::answerColumns()
{
    static const QStringList columns { QStringLiteral("SENDERID"), QStringLiteral("SENDERIDTYPE"),
        QStringLiteral("SENDNO"), QStringLiteral("PROCEDURESID"), QStringLiteral("VERSION_"),
        QStringLiteral("CHECKDATE"), QStringLiteral("RESULT"), QStringLiteral("RECEIVENO") };
    return columns;
}

QVariant HeadquartersCopy::trimmedValue(const QVariant &value)
{
    // NULL leaves here before toString could make an ordinary text of it. A text " AB " becomes
    // "AB", while numbers and dates pass through unchanged.
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    return BlanksTrimmed(value.toString());
}

HeadquartersCopyResult HeadquartersCopy::CopyToServer()
{
    m_result = {};
    if (m_options.stopRequested && m_options.stopRequested()) {
        m_result.stopped = true;
        return m_result;
    }
    // %1 and the first ? are left for copyBatches, which fills in the batch size and the last key
    // it has seen. The ORDER BY on the same key is what makes this paging work.
    copyBatches(QStringLiteral("SELECT FIRST %1 ")
            + columnList({ QStringLiteral("MASTER_SER") }, headerColumns())
            + QStringLiteral(", RDB$RECORD_VERSION AS ") + kVersionColumn
            + QStringLiteral(" FROM HEADER_TABLE WHERE (COPY IS NULL OR COPY = '0') AND MASTER_SER > ?"
                             " ORDER BY MASTER_SER"),
        QStringLiteral("UPDATE HEADER_TABLE SET COPY = '1' WHERE MASTER_SER = ? AND RDB$RECORD_VERSION = ?"),
        m_result.records, [this](const QSqlRecord &row, qint64 key) { writeRecord(row, key); });
    // A stop during the records skips the answers altogether. Both stages have their own count of
    // copied rows but share failed, unmarked and lastError.
    if (!m_result.stopped)
        copyBatches(QStringLiteral("SELECT FIRST %1 ")
                + columnList(
                    { QStringLiteral("REC_MASTER_SER"), QStringLiteral("SEND_MASTER_SER") }, answerColumns())
                + QStringLiteral(", RDB$RECORD_VERSION AS ") + kVersionColumn
                + QStringLiteral(" FROM REC_HEADER_TABLE WHERE (COPY IS NULL OR COPY = '0')"
                                 " AND REC_MASTER_SER > ? ORDER BY REC_MASTER_SER"),
            QStringLiteral(
                "UPDATE REC_HEADER_TABLE SET COPY = '1' WHERE REC_MASTER_SER = ? AND RDB$RECORD_VERSION = ?"),
            m_result.answers, [this](const QSqlRecord &row, qint64 key) { writeAnswer(row, key); });
    return m_result;
}

// Pages through the rows by ascending key and passes each to write, which must have committed at
// headquarters when it returns and raises AppError when it could not. An AppError from the batch
// read itself is not caught here and ends the pass.
template <typename Write>
void HeadquartersCopy::copyBatches(const QString &select, const QString &mark, int &copied, Write write)
{
    // A size of 0 would fetch no rows, and 0 rows would then count as a full batch, so the loop
    // would never end.
    const int batchSize = qMax(1, m_options.batchSize);
    // Starts at the lowest value so that negative keys are not passed over.
    qint64 after = std::numeric_limits<qint64>::min();
    bool full = true;
    while (full && !m_result.stopped) {
        // Read and let go at once: a reading transaction left open would hold back the engine's
        // clean-up, and a mark left uncommitted would block the sender's answer to that record.
        const std::vector<QSqlRecord> rows = RunInTransaction(m_local, [&] {
            QSqlQuery query(m_local);
            query.setForwardOnly(true);
            SqlPrepare(query, select.arg(batchSize));
            query.addBindValue(qlonglong(after));
            SqlExec(query);
            return readAll(query);
        });
        // A short batch is the last one. With a size of 500, 1200 rows come as 500, 500 and 200;
        // exactly 1000 rows need a third, empty read.
        full = int(rows.size()) == batchSize;
        for (const QSqlRecord &row : rows) {
            if (m_options.stopRequested && m_options.stopRequested()) {
                m_result.stopped = true;
                return;
            }
            const qint64 key = row.value(0).toLongLong();
            // Moves on before the write, so a row that fails or stays unmarked is not fetched
            // again in this pass. Otherwise a full batch of refused rows would come back forever.
            after = key;
            try {
                // An AppError from reading the child rows locally also ends in the catch below and
                // counts as failed.
                write(row, key);
            } catch (const AppError &error) {
                ++m_result.failed;
                m_result.lastError = error.message();
                continue;
            }
            if (m_options.afterHeadquartersCommit)
                m_options.afterHeadquartersCommit(key);
            // Marking comes after the headquarters commit. If the program ends between the two,
            // the row is still unmarked and the next pass writes the same rows again; the other
            // order could lose it.
            if (markCopied(mark, key, row.value(kVersionColumn).toLongLong()))
                ++copied;
            else
                ++m_result.unmarked;
        }
    }
}

bool HeadquartersCopy::markCopied(const QString &mark, qint64 key, qint64 version)
{
    // Its own short transaction, so the row is locked only between this update and its commit.
    // The version test leaves a row saved again since it was read to the next pass.
    try {
        return RunInTransaction(m_local, [&] {
            QSqlQuery marker(m_local);
            SqlPrepare(marker, mark);
            marker.addBindValue(qlonglong(key));
            marker.addBindValue(qlonglong(version));
            SqlExec(marker);
            if (m_options.beforeMarkCommit)
                m_options.beforeMarkCommit(key);
            // No row matches when the record was changed or deleted since it was read. The result
            // is then false without an error, and lastError keeps its former text.
            return marker.numRowsAffected() > 0;
        });
    } catch (const AppError &error) {
        // A lock or update conflict with the sender or the sales desk: theirs goes first.
        m_result.lastError = error.message();
        // The conflict is not passed on, so the caller counts the row as unmarked and goes on with
        // the next.
        return false;
    }
}

std::vector<QSqlRecord> HeadquartersCopy::readLocalRows(const QString &select, qint64 key)
{
    // Runs in its own local transaction, which is finished before the caller starts the one at
    // headquarters.
    return RunInTransaction(m_local, [&] {
        QSqlQuery query(m_local);
        query.setForwardOnly(true);
        SqlPrepare(query, select);
        query.addBindValue(qlonglong(key));
        SqlExec(query);
        return readAll(query);
    });
}

void HeadquartersCopy::writeRecord(const QSqlRecord &header, qint64 localKey)
{
    // The goods lines are read later than the header. If a save that updates the header falls in
    // between, old header and new lines may be sent together, but the version test then refuses
    // the mark and the next pass sends the record again.
    const std::vector<QSqlRecord> details
        = readLocalRows(QStringLiteral("SELECT ") + detailColumns().join(QStringLiteral(", "))
                + QStringLiteral(" FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL"),
            localKey);
    if (m_options.afterRead)
        m_options.afterRead(localKey);

    // The header and its lines use this one moved key, which keeps them joined at headquarters.
    const qint64 hqKey = HeadquartersKeys::toHeadquarters(localKey, m_offset);
    RunInTransaction(m_hq, [&] {
        QSqlQuery query(m_hq);
        SqlPrepare(query,
            upsertStatement(QStringLiteral("HEADER_TABLE"),
                QStringList { QStringLiteral("MASTER_SER") } + headerColumns()
                    + QStringList { QStringLiteral("COPY") },
                QStringLiteral("MASTER_SER")));
        // Values are bound by position, so they must follow the column list above: key,
        // headerColumns, COPY.
        query.addBindValue(qlonglong(hqKey));
        for (const QString &column : headerColumns())
            query.addBindValue(trimmedValue(header.value(column)));
        query.addBindValue(QStringLiteral("1"));
        SqlExec(query);

        // The lines are inserted plainly, so those of an earlier copy must go first. If a record
        // had three lines and now has two, the third would otherwise stay and the other two would
        // be there twice. On a first copy this deletes nothing.
        SqlPrepare(query, QStringLiteral("DELETE FROM DETAILS_TABLE WHERE MASTER_SER = ?"));
        query.addBindValue(qlonglong(hqKey));
        SqlExec(query);

        SqlPrepare(query,
            SqlInsertStatement(QStringLiteral("DETAILS_TABLE"),
                QStringList { QStringLiteral("MASTER_SER") } + detailColumns()));
        // The statement is prepared once and run for each line, with every value bound anew in the
        // order of detailColumns. A record without lines inserts none.
        for (const QSqlRecord &line : details) {
            query.addBindValue(qlonglong(hqKey));
            for (const QString &column : detailColumns())
                query.addBindValue(trimmedValue(line.value(column)));
            SqlExec(query);
        }
    });
}

void HeadquartersCopy::writeAnswer(const QSqlRecord &answer, qint64 localKey)
{
    // The order of the two columns matters, because they are read back by position below.
    const std::vector<QSqlRecord> details = readLocalRows(
        QStringLiteral(
            "SELECT DETAILNO, ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ? ORDER BY DETAILNO"),
        localKey);
    if (m_options.afterRead)
        m_options.afterRead(localKey);

    const qint64 hqKey = HeadquartersKeys::toHeadquarters(localKey, m_offset);
    // The link to the purchase record is moved by the same offset as that record's own key, so it
    // points to the right record at headquarters too. An answer without a link keeps NULL.
    const QVariant sendKey = movedKey(answer.value(QStringLiteral("SEND_MASTER_SER")), m_offset);
    RunInTransaction(m_hq, [&] {
        QSqlQuery query(m_hq);
        // Rows are matched by the answer's own key alone, so a changed SEND_MASTER_SER updates the
        // existing row.
        SqlPrepare(query,
            upsertStatement(QStringLiteral("REC_HEADER_TABLE"),
                QStringList { QStringLiteral("REC_MASTER_SER"), QStringLiteral("SEND_MASTER_SER") }
                    + answerColumns() + QStringList { QStringLiteral("COPY") },
                QStringLiteral("REC_MASTER_SER")));
        query.addBindValue(qlonglong(hqKey));
        query.addBindValue(sendKey);
        for (const QString &column : answerColumns())
            query.addBindValue(answer.value(column)); // answers go as read
        query.addBindValue(QStringLiteral("1"));
        SqlExec(query);

        // Clears the codes of an earlier copy for the same reason as the goods lines in
        // writeRecord. It shares the transaction with the inserts, so headquarters does not see an
        // answer between the two steps.
        SqlPrepare(query, QStringLiteral("DELETE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ?"));
        query.addBindValue(qlonglong(hqKey));
        SqlExec(query);

        SqlPrepare(query,
            SqlInsertStatement(QStringLiteral("REC_DETAILS_TABLE"),
                { QStringLiteral("REC_MASTER_SER"), QStringLiteral("DETAILNO"),
                    QStringLiteral("ERR_CODE") }));
        for (const QSqlRecord &code : details) {
            query.addBindValue(qlonglong(hqKey));
            // Position 0 is DETAILNO and position 1 is ERR_CODE, as selected above; both are
            // written untrimmed.
            query.addBindValue(code.value(0));
            query.addBindValue(code.value(1));
            SqlExec(query);
        }
    });
}
