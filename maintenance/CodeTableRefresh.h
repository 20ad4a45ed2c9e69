#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Where the maker's master code database is and the account that reads it ([DB] MasterDBName,
// MasterUser and MasterPass of the settings).
struct MasterDatabaseAccount {
    QString databaseName; // "server:KSTL_MASTER", or "host/port:path"
    QString user;
    QString password;
};

// Replaces every code table of the local database with the rows of the maker's master database.
// The copy runs in one transaction on each side: the local tables are either all replaced, together
// with the "code_update_date" row of UPDATE_TABLE, or all left as they were. Only the creation of a
// missing UPDATE_TABLE or NOTE_TABLE is committed on its own, before the copy.
class CodeTableRefresh {
public:
    enum class Outcome {
        Declined, // the user did not answer Yes (the caller asks)
        NotConfigured, // no master database is set ([DB] MasterDBName); nothing changed
        MasterUnreachable, // the master database could not be opened; nothing changed
        CopyFailed, // an error while copying; everything rolled back
        Refreshed,
    };

    // `localConnection` names the open local connection (the main window's kstlIBDb1).
    CodeTableRefresh(QString localConnection, MasterDatabaseAccount master);

    // What the caller asks before a refresh, and tells after it (empty: nothing to tell).
    static QString question();
    static QString message(Outcome outcome);

    // Copies the master's tables. Raises AppError when the local database is closed and cannot be
    // reopened.
    Outcome run();
    // When the last refresh succeeded, by the clock: the new CodeUpdateDate.
    QDateTime refreshedAt() const { return m_refreshedAt; }

    // The error behind the last CopyFailed or MasterUnreachable, for logs and tests; never shown.
    QString lastError() const { return m_lastError; }

    // The clock that dates the refresh (tests replace it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // True when the local database has a table of this (upper-case) name.
    static bool tableExists(QSqlDatabase db, const QString &tableName);
    // Creates UPDATE_TABLE and NOTE_TABLE (with its one row) when they are missing; each
    // creation is committed at once. Raises AppError on failure.
    static void createMissingTables(QSqlDatabase db);

private:
    QSqlDatabase openLocal() const;
    void copyAll(QSqlDatabase master, QSqlDatabase local) const;

    QString m_localConnection;
    MasterDatabaseAccount m_master;
    std::function<QDateTime()> m_clock;
    QString m_lastError;
    QDateTime m_refreshedAt;
};
