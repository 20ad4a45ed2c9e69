#include "core/CycleConnection.h"

#include <QSqlError>

CycleConnection::CycleConnection(const QString &connectionName, const ConnectionTarget &target)
    : m_name(connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen() && db.databaseName() == target.databaseName && db.userName() == target.user
        && db.password() == target.password)
        return;
    db.close();
    KestrelDatabase::addConnection(m_name, target);
    open();
}

CycleConnection::CycleConnection(const QString &connectionName)
    : m_name(connectionName)
{
    if (QSqlDatabase::database(m_name, false).isOpen())
        return;
    open();
}

CycleConnection::~CycleConnection()
{
    if (!m_openedHere)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return;
    db.rollback(); // nothing to do unless the work left a transaction open
    db.close();
}

void CycleConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid() || db.databaseName().isEmpty()) {
        m_error = QStringLiteral("接続先のデータベースが設定されていません。");
        return;
    }
    m_openedHere = db.open();
    if (!m_openedHere)
        m_error = db.lastError().text();
}

bool CycleConnection::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase CycleConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}
