#include "core/CycleConnection.h"

#include "shared/SqlHelpers.h"

#include <QSqlDriver>
#include <atomic>

CycleConnection::CycleConnection(const QString &prefix, const ConnectionTarget &target)
{
    static std::atomic<int> serial { 0 };
    m_name = QStringLiteral("%1_%2").arg(prefix).arg(++serial);
    QSqlDatabase db = KestrelDatabase::addConnection(m_name, target);
    if (target.databaseName.isEmpty())
        m_error = QStringLiteral("データベース名がありません。");
    else if (!db.open())
        m_error = db.lastError().text();
}

CycleConnection::~CycleConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && db.driver() && db.driver()->hasFeature(QSqlDriver::Transactions))
            db.rollback(); // nothing is left open; a committed pass has nothing to undo
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool CycleConnection::answers() const
{
    return ConnectionAnswers(database());
}

QSqlDatabase CycleConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}
