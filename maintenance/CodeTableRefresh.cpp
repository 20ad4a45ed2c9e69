/*
 * Replaces the local code tables with the master's rows. A run checks the local connection, opens
 * a temporary master connection, creates missing tables and then copies everything between one
 * transaction on each side. Helpers report trouble by raising AppError, which unwinds to copyAll
 * for the rollback and on to run, where it becomes an outcome and a stored error text. The new
 * tables must be committed before the copy's transaction starts, because the copy writes to
 * UPDATE_TABLE.
 */
#include "maintenance/CodeTableRefresh.h"

#include "core/KestrelDatabase.h"
#include "maintenance/CodeTables.h"
#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

const char16_t kAsk[] = u"最新のコードに更新しますか";
const char16_t kMasterUnreachable[] = u"deVuduサーバーへ接続不可。更新できませんでした。";
const char16_t kRefreshed[] = u"最新のコードに更新しました。";
const char16_t kNotConfigured[]
    = u"マスターデータベースが設定されていないため、更新できませんでした。\r\n"
      u"「データベース設定」の「deVuduサーバー接続用設定」で「マスターDB」を設定してください。";

const char16_t kCreateUpdateTable[]
    = u"CREATE TABLE UPDATE_TABLE (update_name Char(20) not null primary key,update_date DATE not null);";
const char16_t kCreateNoteTable[] = u"CREATE TABLE note_table (note_name varchar(80) not null primary key);";
const char16_t kNoteSeed[] = u"米軍関係者";

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A master value as the local column takes it: texts without blanks around them, integers and
// dates as such; NULL stays NULL, so a required column refuses it.
QVariant copiedValue(const QVariant &value, CodeColumnKind kind, const QString &column)
{
    switch (kind) {
    case CodeColumnKind::Text:
        // A NULL keeps the column's type instead of becoming an empty text. Otherwise blanks at
        // both ends go, so "JP  " from a padded column is stored as "JP".
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(value.toString().trimmed());
    case CodeColumnKind::Integer: {
        if (value.isNull())
            return QVariant(QMetaType::fromType<int>());
        // toInt gives 0 for text it cannot read, so without `ok` a bad rate would be stored as a
        // plausible 0.
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok)
            throw AppError(QStringLiteral("%1: not an integer: %2").arg(column, value.toString()));
        return number;
    }
    case CodeColumnKind::Date:
        if (value.isNull())
            return QVariant(QMetaType::fromType<QDate>());
        if (!value.toDate().isValid())
            throw AppError(QStringLiteral("%1: not a date: %2").arg(column, value.toString()));
        return value.toDate();
    }
    return {};
}

// Replaces one table's rows. It must run inside the transactions copyAll opened, since the old
// rows are deleted first and only a rollback brings them back when a later step raises.
void copyTable(
    QSqlDatabase master, QSqlDatabase local, const QString &table, const std::vector<CodeColumn> &columns)
{
    // Qt's Firebird driver writes a NULL bound to a NOT NULL column as an empty text or 0 instead
    // of refusing it, so required columns are checked here.
    const QSqlRecord localColumns = local.record(table);
    // Shares its index with `columns`, as `positions` and `names` do below: entry i of each
    // describes the same column and placeholder i of the insert.
    std::vector<bool> required;
    for (const CodeColumn &column : columns)
        required.push_back(localColumns.field(column.name).requiredStatus() == QSqlField::Required);

    QSqlQuery remove(local);
    SqlExec(remove, QStringLiteral("DELETE FROM ") + table);

    QSqlQuery read(master);
    read.setForwardOnly(true);
    SqlExec(read, QStringLiteral("select * from ") + table);
    const QSqlRecord record = read.record();
    std::vector<int> positions;
    QStringList names;
    for (const CodeColumn &column : columns) {
        // Columns are found by name, so the master may order them differently or have extra ones.
        // If it returned SHIP_NAME before SHIP_CODE, `positions` would be {1, 0} and placeholder 0
        // would still get the code.
        const int position = record.indexOf(column.name);
        if (position < 0)
            throw AppError(QStringLiteral("%1: the master has no column %2").arg(table, column.name));
        positions.push_back(position);
        names << column.name;
    }

    QSqlQuery insert(local);
    const QString statement = SqlInsertStatement(table, names);
    if (!insert.prepare(statement))
        throw AppError(statement + QStringLiteral("\r\n") + insert.lastError().text());
    while (read.next()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const QVariant value = read.value(positions[i]);
            if (value.isNull() && required[i])
                throw AppError(
                    QStringLiteral("%1.%2: NULL in a required column").arg(table, columns[i].name));
            insert.bindValue(int(i), copiedValue(value, columns[i].kind, columns[i].name));
        }
        SqlExec(insert);
    }
    // next() returns false at the end of the rows and also on a read error. Without this check a
    // broken read would be committed as a shortened table.
    if (read.lastError().isValid())
        throw AppError(table + QStringLiteral("\r\n") + read.lastError().text());
}

// The master connection lives only for one refresh and is removed again, whatever happens.
class MasterConnection {
public:
    // Only registers the connection; run opens it. The random name keeps it from replacing another
    // connection that is registered with Qt.
    explicit MasterConnection(const MasterDatabaseAccount &account)
        : m_name(QStringLiteral("kstl-master-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(account.databaseName);
        db.setUserName(account.user);
        db.setPassword(account.password);
        db.setConnectOptions(kUtf8ConnectOptions);
    }
    ~MasterConnection()
    {
        {
            // The inner block lets this handle go before removeDatabase, which expects no handle
            // to be in use. Passing false keeps the lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            // Ends the master's transaction when copyAll left it open, as it does if the local
            // transaction could not be started.
            db.rollback();
            CloseConnection(db);
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would carry the same name and remove the connection while the other object still uses
    // it.
    MasterConnection(const MasterConnection &) = delete;
    MasterConnection &operator=(const MasterConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

CodeTableRefresh::CodeTableRefresh(QString localConnection, MasterDatabaseAccount master)
    : m_localConnection(std::move(localConnection))
    , m_master(std::move(master))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

bool CodeTableRefresh::tableExists(QSqlDatabase db, const QString &tableName)
{
    QSqlQuery query(db);
    if (!query.prepare(kTableLookUpStatement))
        throw AppError(query.lastError().text());
    query.bindValue(QStringLiteral(":TABLEnm"), tableName);
    SqlExec(query);
    return query.next();
}

void CodeTableRefresh::createMissingTables(QSqlDatabase db)
{
    // Firebird makes a new table usable only once its creation is committed, so these run on
    // their own, outside the copy's transaction.
    QSqlQuery query(db);
    if (!tableExists(db, QStringLiteral("UPDATE_TABLE")))
        SqlExec(query, text(kCreateUpdateTable));
    // The first row is added only together with the table, so an existing NOTE_TABLE is left as it
    // is, even when empty.
    if (!tableExists(db, QStringLiteral("NOTE_TABLE"))) {
        SqlExec(query, text(kCreateNoteTable));
        if (!query.prepare(QStringLiteral("INSERT INTO NOTE_TABLE (NOTE_NAME) VALUES (?)")))
            throw AppError(query.lastError().text());
        query.addBindValue(text(kNoteSeed));
        SqlExec(query);
    }
}

QSqlDatabase CodeTableRefresh::openLocal() const
{
    return KestrelDatabase::answeringConnection(m_localConnection);
}

// Copies UPDATE_TABLE and then each table of CodeTables() as one unit. The deletes and inserts
// become visible to others only with the local commit at the end.
void CodeTableRefresh::copyAll(QSqlDatabase master, QSqlDatabase local) const
{
    if (!master.transaction())
        throw AppError(master.lastError().text());
    if (!local.transaction())
        throw AppError(local.lastError().text());
    try {
        // UPDATE_TABLE is not in the CodeTables() list, so its rows are copied here. They share
        // the transaction, which keeps the stored revision date in step with the code rows.
        QSqlQuery remove(local);
        SqlExec(remove, QStringLiteral("DELETE from UPDATE_TABLE"));
        QSqlQuery read(master);
        read.setForwardOnly(true);
        SqlExec(read, QStringLiteral("select * from update_table"));
        QSqlQuery insert(local);
        if (!insert.prepare(
                QStringLiteral("INSERT INTO UPDATE_TABLE (update_name, update_date) VALUES (?, ?)")))
            throw AppError(insert.lastError().text());
        while (read.next()) {
            // Checked before binding for the same reason as in copyTable: the driver would not
            // refuse the NULL.
            if (read.value(QStringLiteral("update_name")).isNull()
                || read.value(QStringLiteral("update_date")).isNull())
                throw AppError(QStringLiteral("update_table: NULL in a required column"));
            insert.bindValue(0,
                copiedValue(read.value(QStringLiteral("update_name")), CodeColumnKind::Text,
                    QStringLiteral("update_name")));
            insert.bindValue(1,
                copiedValue(read.value(QStringLiteral("update_date")), CodeColumnKind::Date,
                    QStringLiteral("update_date")));
            SqlExec(insert);
        }
        for (const CodeTable &table : CodeTables())
            copyTable(master, local, table.name, table.columns);
        // The master was only read, so it is finished first: if its commit fails, the local
        // changes can still be rolled back. After the local commit no step is left that could
        // fail.
        if (!master.commit())
            throw AppError(master.lastError().text());
        if (!local.commit())
            throw AppError(local.lastError().text());
    } catch (...) {
        // Catches every exception type so that neither side keeps a half-done copy. The rethrow
        // leaves it to run to turn an AppError into CopyFailed; other types pass on to the caller.
        master.rollback();
        local.rollback();
        throw;
    }
}

QString CodeTableRefresh::question()
{
    return text(kAsk);
}

QString CodeTableRefresh::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::MasterUnreachable:
        return text(kMasterUnreachable);
    case Outcome::Refreshed:
        return text(kRefreshed);
    case Outcome::NotConfigured:
        return text(kNotConfigured);
    // Both outcomes give an empty text, so after CopyFailed the reason is found only in
    // lastError().
    case Outcome::Declined:
    case Outcome::CopyFailed:
        break;
    }
    return QString();
}

// The checks go from cheap to costly, and nothing in the code tables changes until both databases
// are open. Errors from creating tables or copying come back as CopyFailed, while one from
// openLocal leaves as an exception because it is raised outside the try block.
CodeTableRefresh::Outcome CodeTableRefresh::run()
{
    m_lastError.clear();
    // Comes before the configuration check, so a local database that cannot be reopened raises
    // AppError even when no master is set.
    QSqlDatabase local = openLocal();
    if (m_master.databaseName.trimmed().isEmpty())
        return Outcome::NotConfigured;
    MasterConnection master(m_master);
    // Declared after `master` and therefore destroyed before it, so no handle is left when the
    // destructor removes the connection.
    QSqlDatabase masterDb = master.db();
    if (!masterDb.open()) {
        m_lastError = ConnectionFailureText(masterDb.lastError().text());
        return Outcome::MasterUnreachable;
    }
    try {
        // Must precede copyAll, whose first statement deletes from UPDATE_TABLE and would fail if
        // the table did not exist.
        createMissingTables(local);
        copyAll(masterDb, local);
    } catch (const AppError &error) {
        m_lastError = error.message();
        return Outcome::CopyFailed;
    }
    // Set only on success, so after a failed run refreshedAt() still gives the previous refresh,
    // or an invalid time if there was none.
    m_refreshedAt = m_clock();
    return Outcome::Refreshed;
}
