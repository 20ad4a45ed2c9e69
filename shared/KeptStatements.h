#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Statements kept prepared on a connection from one transaction to the next, for the work that runs
// again and again on one connection (a sale's registration): the engine compiles each statement once
// for the connection's attachment instead of once for every use.
//
// Qt's QIBASE driver cannot keep a statement: a QSqlQuery runs in the transaction that was current
// when it was first prepared or run, so in the next transaction it fails ("invalid transaction
// handle"), and after its connection was reopened it still holds the closed attachment's statement
// ("invalid statement handle"). These are therefore prepared through the Firebird client on the
// attachment that the connection's driver has open, and they run only in a KeptTransaction, a
// transaction of their own on that attachment (never in the driver's).
//
// What keeps them safe:
// - Their attachment. Every KeptTransaction and every statement asked of it compares the attachment
//   the connection has open now (the client's handle of it, a number the client never gives to a
//   later attachment) with the one the kept statements were prepared on; when they differ, every
//   kept statement of the connection is dropped and prepared afresh when next asked for. So a close,
//   reopen, renewal after an I/O failure, restore or replacement of the connection, by whatever path,
//   is seen where the statements are used, without a hook in that path; and a statement is never run
//   on an attachment other than its own.
// - Nothing open between uses. A KeptTransaction closes the cursors of its statements and ends
//   (commit, or rollback when it is left without one) before it is gone, so between two uses a
//   connection holds no transaction and no cursor of theirs and closes, backs up and restores as
//   before. They hold neither a QSqlDatabase nor a QSqlQuery, so removeDatabase is not held up.
// - Per thread, as Qt's connections are: each thread has its own kept statements.
// - The schema. Firebird 3 compiles a statement against the table definitions (triggers, indexes,
//   columns) of the moment it is prepared and keeps them; a change that another attachment makes
//   afterwards is seen once the connection is next opened. The program's own changes go through
//   DropKeptStatements first (the widening of NOTE, the indexes added to an older file).
//
// Values are bound and read as Qt's driver does (the same texts, padding, dates and numbers), and a
// failure raises AppError with SqlFailureText's text, the engine's words as Qt's driver gives them.

class KeptTransaction;

// One kept statement inside the KeptTransaction that gave it: bound, run and read like a QSqlQuery.
// Valid until that transaction ends.
class KeptQuery {
public:
    void addBindValue(const QVariant &value) { m_values << value; }
    // Runs the statement with the values bound since the last run (then forgets them); a select
    // opens its cursor. Raises AppError.
    void exec();
    // The next row of a select; false after the last (its cursor is closed then). Raises AppError.
    bool next();
    QVariant value(int column) const;
    // Rows inserted, updated or deleted by the last run; -1 when the engine does not tell.
    int numRowsAffected();
    // Closes the cursor of a select before its last row (a transaction's end closes it anyway).
    void finish();

    struct Statement; // the prepared statement and its buffers

private:
    friend class KeptTransaction;
    KeptQuery(KeptTransaction &transaction, Statement &statement);

    KeptTransaction &m_transaction;
    Statement &m_statement;
    QVariantList m_values;
};

// A transaction of the connection's kept statements, on the attachment the connection has open:
// begun by the constructor (after renewing a connection whose file had an I/O failure, as
// RunInTransaction does), committed by commit(), rolled back when left without a commit. One at a
// time on a connection.
class KeptTransaction {
public:
    // Raises AppError when the connection is not open or the transaction cannot begin.
    explicit KeptTransaction(QSqlDatabase db);
    ~KeptTransaction();
    KeptTransaction(const KeptTransaction &) = delete;
    KeptTransaction &operator=(const KeptTransaction &) = delete;

    // The connection's kept statement of this text, prepared on its first use on this attachment.
    // Raises AppError (the statement's failure, or an attachment that changed since this began).
    KeptQuery &query(const QString &statement);
    // Raises AppError; the transaction is rolled back when the commit fails.
    void commit();

    QSqlDatabase database() const { return m_db; }
    // The KeptTransaction open on the connection in this thread, nullptr when none is.
    static KeptTransaction *openOn(const QSqlDatabase &db);

    struct Kept; // a connection's kept statements and their attachment
    // This thread's, by connection name.
    static std::map<QString, Kept> &keptOfThread();

private:
    friend class KeptQuery;
    void closeCursors();
    void checkAttachment() const;

    QSqlDatabase m_db;
    Kept *m_kept = nullptr;
    unsigned int m_transaction = 0; // isc_tr_handle
    quint64 m_serial = 0;
    std::vector<std::unique_ptr<KeptQuery>> m_queries;
};

// Runs `work` (given the KeptTransaction) in the KeptTransaction open on the connection, or in one of
// its own that is committed when `work` returns and rolled back when it raises.
template <typename F> auto InKeptTransaction(QSqlDatabase db, F &&work)
{
    if (KeptTransaction *open = KeptTransaction::openOn(db))
        return std::forward<F>(work)(*open);
    KeptTransaction transaction(db);
    if constexpr (std::is_void_v<decltype(work(transaction))>) {
        std::forward<F>(work)(transaction);
        transaction.commit();
    } else {
        auto result = std::forward<F>(work)(transaction);
        transaction.commit();
        return result;
    }
}

// Frees every kept statement of the connection (its table definitions may change next). Call it
// outside a KeptTransaction on the connection; one that is open keeps its statements.
void DropKeptStatements(const QSqlDatabase &db);

// For tests and benchmarks: the statements the connection keeps for the attachment it has open now,
// and how many preparations that attachment has had.
struct KeptStatementCounts {
    int kept = 0;
    quint64 prepared = 0;
};
KeptStatementCounts KeptStatementsOf(const QSqlDatabase &db);
