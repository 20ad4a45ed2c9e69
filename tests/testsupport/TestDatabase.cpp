/*
 * Makes a database from a script and gives a test one connection to fill and query it. The short
 * constructors hand over to the one with Options, which picks the place, runs the script and then
 * the rows. exec(), insert() and value() all go through connection(), which opens on first use.
 * Failures end up in m_error, which isValid() reads; a later success does not clear it.
 */
#include "TestDatabase.h"

#include "TestFirebirdServer.h"

#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TestDatabase::TestDatabase(const QString &fileName, const Options &options)
    : m_server(options.server)
    , m_fileName(fileName)
{
    try {
        PrepareEmbeddedFirebirdEnv();
        // A server takes precedence over a given folder. A given folder stays after the test,
        // while one made here goes with m_dir.
        if (m_server) {
            m_folder = m_server->dataFolder() + QLatin1Char('/');
        } else if (!options.folder.isEmpty()) {
            m_folder = QDir(options.folder).absolutePath() + QLatin1Char('/');
            QDir().mkpath(m_folder);
        } else {
            m_dir = std::make_unique<QTemporaryDir>();
            m_folder = m_dir->path() + QLatin1Char('/');
        }
        QString script = options.script;
        if (script.isEmpty())
            script = DatabaseScriptText(DatabaseScriptFor(fileName));
        CreateDatabaseFromScript(databaseName(), script, user(), password());
        // exec() has already stored the reason in m_error, so the object is left invalid.
        if (!options.rows.isEmpty() && !exec(options.rows))
            return;
    } catch (const AppError &error) {
        m_error = error.message();
    }
}

TestDatabase::TestDatabase(const QString &fileName, const QString &rows, const QString &folder)
    : TestDatabase(fileName, Options { rows, folder, {}, nullptr })
{
}

TestDatabase::TestDatabase(TestFirebirdServer &server, const QString &fileName, const QString &rows)
    : TestDatabase(fileName, Options { rows, {}, {}, &server })
{
}

TestDatabase::~TestDatabase()
{
    if (!m_connection.isEmpty()) {
        // Qt wants no handle or query in use when a connection is removed, so copies a test took
        // from connection() must be gone by now. The temporary folder is deleted after this, once
        // the file is closed.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString TestDatabase::databaseName() const
{
    return m_server ? m_server->databaseName(m_fileName) : path();
}

QString TestDatabase::user() const
{
    return m_server ? m_server->user() : QStringLiteral("SYSDBA");
}

QString TestDatabase::password() const
{
    return m_server ? m_server->password() : QString();
}

QString TestDatabase::scriptText(const QString &scriptName)
{
    return DatabaseScriptText(scriptName);
}

QString TestDatabase::scriptTextWithout(const QString &scriptName, const QString &statementStart)
{
    QString script = scriptText(scriptName);
    // The cut runs from the first match to the next ";", so the statement must not contain one
    // itself. For "A;B;C;" and "B", start is 2 and end is 3; two characters go and "A;C;" remains.
    const qsizetype start = script.indexOf(statementStart);
    const qsizetype end = start < 0 ? -1 : script.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        return {};
    return script.remove(start, end + 1 - start);
}

QSqlDatabase TestDatabase::connection()
{
    if (m_connection.isEmpty()) {
        // Connection names are shared by the whole process, so a fresh id keeps several databases
        // in one test apart.
        m_connection = QStringLiteral("testdb-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
        db.setDatabaseName(databaseName());
        db.setUserName(user());
        db.setPassword(password());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A failed open is tried again on the next call; until then the caller gets a closed handle
    // and the text in error().
    if (!db.isOpen() && !db.open())
        m_error = db.lastError().text();
    return db;
}

bool TestDatabase::exec(const QString &statements)
{
    try {
        RunSqlScript(connection(), statements);
        return true;
    } catch (const AppError &error) {
        m_error = error.message();
        return false;
    }
}

bool TestDatabase::insert(const QString &table, const QVariantMap &values)
{
    QSqlQuery query(connection());
    if (!query.prepare(SqlInsertStatement(table, values.keys()))) {
        m_error = query.lastError().text();
        return false;
    }
    // QVariantMap gives both its keys and its values in key order, so values match columns.
    // Entries B=2 and A=1 name the columns A, B and bind 1, 2.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

QVariant TestDatabase::value(const QString &select, const QVariantList &bound)
{
    QSqlQuery query(connection());
    if (!query.prepare(select)) {
        m_error = query.lastError().text();
        return {};
    }
    for (const QVariant &value : bound)
        query.addBindValue(value);
    // A query without rows also ends here, with the query's own error text, which is empty when
    // nothing failed. A NULL column is different: it comes back as a QVariant for which isNull()
    // is true.
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return {};
    }
    return query.value(0);
}
