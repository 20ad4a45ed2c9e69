#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// An I/O error of the engine (a full disk, a read-only file, a failing device) can leave what an
// attachment holds in its cache different from the file: the next transaction on that attachment
// may then report stored what was kept only in part. So a failure of that kind is noted for the
// database file, and every connection of the process to that file is closed and opened again before
// its next transaction (RunInTransaction does it); a worker's connection, opened for each cycle of
// its work, is renewed by its next cycle. Safe from any thread.

enum class EngineIoFailure { None, DiskFull, ReadOnly, Device };

// The kind of I/O failure a driver's error text tells, None for any other error.
EngineIoFailure EngineIoFailureOf(const QString &driverText);

// Notes the failure of a statement or a transaction when it is an I/O failure; nothing otherwise.
void NoteEngineIoFailure(const QSqlQuery &failedQuery);
void NoteEngineIoFailure(const QSqlDatabase &db, const QString &driverText);

// How many I/O failures have been noted for the connection's file so far.
quint64 EngineIoFailuresOf(const QSqlDatabase &db);

// Closes and opens the connection again when its file has had an I/O failure since the connection
// was last renewed (or, for a connection never renewed, since the program started). False when the
// reopening failed; the connection is closed then.
bool RenewAfterEngineIoFailure(QSqlDatabase db);

// What the clerk reads for a failed write: the kind in plain words and the database's folder.
QString EngineIoFailureText(EngineIoFailure failure, const QString &databaseName);
