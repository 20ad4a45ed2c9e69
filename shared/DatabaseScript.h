#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Splits a script the way isql reads it: a statement ends with the terminator, ";" until a
// "SET TERM" line changes it; "--" and "/* */" comments and quoted texts are skipped over.
QStringList SplitSqlScript(const QString &script);

// The text of a script of db/ ("kstl.sql", "qn_goods.sql"), built into the program.
// Raises AppError when there is no such script.
QString DatabaseScriptText(const QString &scriptName);

// The script that makes a database file of this name: "kstl.sql" for "kstl.gdb", "qn_goods.sql"
// for "qn_goods.gdb"; empty for any other name.
QString DatabaseScriptFor(const QString &databaseFileName);

// What a new database file of this name is made from: its script followed by the starting rows of
// its code tables ("kstl_seed.sql" for "kstl.gdb"). Raises AppError for a name without a script.
QString DatabaseCreationScript(const QString &databaseFileName);

// Creates a new empty database with DEFAULT CHARACTER SET UTF8 and SQL dialect 3 through the
// client library (Qt's driver only attaches). `databaseName` is a path for the embedded engine or
// "host[/port]:path" for a server. Raises AppError, with the library's message, on failure.
void CreateFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password);

// Removes a database (used when its creation failed half-way). Raises AppError on failure.
void DropFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password);

// Runs every statement of the script on the open connection, each committed on its own.
// Raises AppError naming the statement that failed.
void RunSqlScript(QSqlDatabase db, const QString &script);

// Creates the database and runs the script on it through the QIBASE driver; when any step fails
// the new database is removed again, so no half-made file is left for the next start.
void CreateDatabaseFromScript(
    const QString &databaseName, const QString &script, const QString &user, const QString &password);

// The files of one database folder that the embedded engine opens, each made from its script when
// the folder lacks it (both programs call this, so a shop gets the same files whichever starts
// first). The default database folder is created when missing; any other missing folder makes
// nothing, so that a drive not mounted fails the connect instead of starting an empty database
// beside the real one. The files are made under a lock file of the folder, so when two programs
// find them missing at once, one makes them and the other waits and then opens them whole. Returns
// the names of the files this call made. Raises AppError when a file cannot be made.
QStringList CreateMissingDatabaseFiles(
    const QString &folder, const QStringList &fileNames, const QString &user, const QString &password);
