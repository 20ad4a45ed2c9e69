#pragma once

#include "shared/FirebirdEnv.h"

#include "shared/AppError.h"
#include "shared/EngineIoFailure.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <type_traits>
#include <utility>

// "?, ?, ?": one bound-value mark for each of `count` values.
QString SqlPlaceholders(qsizetype count);

// The text without the blanks that Qt's Firebird driver pads CHAR values with (to their byte width).
QString TrimCharPadding(const QString &text);

// "INSERT INTO table (a, b) VALUES (?, ?)". Table and column names are the program's own, never
// typed text; the values are bound.
QString SqlInsertStatement(const QString &table, const QStringList &columns);

// The engine's plan of the statement prepared on `db` ("PLAN ..."), for benchmarks and the tests
// that guard an access path. Raises AppError when it cannot be prepared or the plan not read.
QString SqlPlanOf(QSqlDatabase db, const QString &statement);
// A contains-test of a search as the user types: "column LIKE CAST(? AS VARCHAR(n))", bound with
// SqlContainsPattern. The cast keeps the driver from cutting a long text to the column's width.
QString SqlContainsTest(const QString &column);
// The typed text cut to a length longer than any code or name column, never inside a character,
// so a cut text can match nothing it would not match whole.
QString SearchTextCut(const QString &text);
// "%" + text + "%": a "%" or "_" typed keeps its wildcard meaning. A text longer than any column
// is cut (never inside a character), which matches nothing it would not match whole.
QString SqlContainsPattern(const QString &text);

// True when a driver text tells of a lock or update conflict with another transaction: the work
// may go through when it is run again once the other transaction has ended.
bool IsLockConflictText(const QString &text);

// The driver's text of an attachment that failed, with a plain explanation in front when the
// server offers no wire encryption or no SRP login, both of which remote attachments require.
QString ConnectionFailureText(const QString &driverText);

// Closes the connection with errno cleared first: the detach may be the process's last, which is
// where a stale EINTR hangs the engine.
inline void CloseConnection(QSqlDatabase db)
{
    ClearStaleErrno();
    db.close();
}

// Closes every connection of the calling thread (CloseConnection).
inline void CloseThreadConnections()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid() && db.isOpen())
            CloseConnection(db);
    }
}

// True when the connection is open and answers the probe statement; never raises.
bool ConnectionAnswers(const QSqlDatabase &db);
// The connect options of every Firebird connection the programs open: texts travel as UTF-8.
extern const QString kUtf8ConnectOptions;
// ConnectionAnswers' probe.
extern const QString kAnswerProbeStatement;
// Whether a table exists: its one parameter (:TABLEnm) is the table's name in capitals.
extern const QString kTableLookUpStatement;

// The text of a failed statement: "データベースエラー：" with the statement's start and the driver's text.
QString SqlFailureText(const QSqlQuery &query, const QString &statement);
// The same with the error's text given.
QString SqlFailureText(const QString &statement, const QString &errorText);

// Checked prepare and exec: a failure raises Error (AppError or a kind of it) with SqlFailureText.
template <typename Error = AppError> void SqlPrepare(QSqlQuery &query, const QString &statement)
{
    ClearStaleErrno();
    if (!query.prepare(statement)) {
        NoteEngineIoFailure(query);
        throw Error(SqlFailureText(query, statement));
    }
}

// Runs the prepared statement.
template <typename Error = AppError> void SqlExec(QSqlQuery &query)
{
    ClearStaleErrno();
    if (!query.exec()) {
        NoteEngineIoFailure(query);
        throw Error(SqlFailureText(query, query.lastQuery()));
    }
}

// Runs a statement that has no bound values.
template <typename Error = AppError> void SqlExec(QSqlQuery &query, const QString &statement)
{
    ClearStaleErrno();
    if (!query.exec(statement)) {
        NoteEngineIoFailure(query);
        throw Error(SqlFailureText(query, statement));
    }
}

// Runs `work` in a transaction of its own on `db`: committed when it returns, rolled back when it
// raises (and the exception goes on). Failing to start or to commit raises AppError.
// Raises AppError for a failed start or commit of a transaction on `db` (`starting` tells which),
// noting an I/O failure first.
[[noreturn]] void ThrowTransactionFailure(const QSqlDatabase &db, bool starting);

template <typename F> auto RunInTransaction(QSqlDatabase db, F &&work) -> std::invoke_result_t<F>
{
    ClearStaleErrno();
    // After an I/O failure on its file the attachment's cache may be wrong: a fresh one writes.
    if (!RenewAfterEngineIoFailure(db) || !db.transaction())
        ThrowTransactionFailure(db, true);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            std::forward<F>(work)();
            if (!db.commit())
                ThrowTransactionFailure(db, false);
        } else {
            auto result = std::forward<F>(work)();
            if (!db.commit())
                ThrowTransactionFailure(db, false);
            return result;
        }
    } catch (...) {
        db.rollback();
        throw;
    }
}
