#include "goods_editor/ClonedConnection.h"
#include "shared/SqlHelpers.h"

#include <QAtomicInt>
#include <QSqlDatabase>

namespace {

QAtomicInt g_serial;

} // namespace

ClonedConnection::ClonedConnection(const QString &source, const QString &purpose)
    : m_name(source + QLatin1Char('-') + purpose + QLatin1Char('-')
        + QString::number(g_serial.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, m_name);
    db.open(); // a failure is met by the first statement, whose owner reports it
}

ClonedConnection::~ClonedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        CloseConnection(db);
    }
    QSqlDatabase::removeDatabase(m_name);
}
