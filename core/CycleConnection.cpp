/*
 * Holds one named Qt connection for the length of an object's life. Both constructors settle the
 * name and end in open(), which records in m_openedHere whether this object did the opening; the
 * destructor undoes just that much. After construction the caller asks isOpen() and reads error()
 * on failure, since a failed open does not throw here.
 */
#include "core/CycleConnection.h"

#include "shared/SqlHelpers.h"

#include <QSqlDriver>
#include <QSqlError>
#include <atomic>

CycleConnection::CycleConnection(const QString &prefix, const ConnectionTarget &target)
    : m_registeredHere(true)
{
    // Shared by all threads, so two objects with the same prefix still get different names, such
    // as "work_1" and "work_2".
    static std::atomic<int> serial { 0 };
    m_name = QStringLiteral("%1_%2").arg(prefix).arg(++serial);
    KestrelDatabase::addConnection(m_name, target);
    open();
}

CycleConnection::CycleConnection(const QString &connectionName)
    : m_name(connectionName)
{
    if (!QSqlDatabase::database(m_name, false).isOpen())
        open();
}

CycleConnection::~CycleConnection()
{
    // The block ends the local handle before removeDatabase below: Qt expects no QSqlDatabase copy
    // of a connection to be left when its name is removed.
    if (m_openedHere) {
        ClearStaleErrno();
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && db.driver() && db.driver()->hasFeature(QSqlDriver::Transactions))
            db.rollback(); // nothing to do unless the work left a transaction open
        CloseConnection(db);
    }
    if (m_registeredHere)
        QSqlDatabase::removeDatabase(m_name);
}

void CycleConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // An unregistered name gives an invalid handle and ends here too, with the same message.
    if (!db.isValid() || db.databaseName().isEmpty()) {
        m_error = QStringLiteral("データベース名がありません。");
        return;
    }
    ClearStaleErrno();
    m_openedHere = db.open();
    if (!m_openedHere)
        m_error = ConnectionFailureText(db.lastError().text());
}

bool CycleConnection::isOpen() const
{
    return database().isOpen();
}

bool CycleConnection::answers() const
{
    return ConnectionAnswers(database());
}

QSqlDatabase CycleConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}
