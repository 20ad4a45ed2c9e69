/*
 * Tests a connection with a one-row query, since an open flag alone does not show that the server
 * still answers, and reopens it when that fails.
 */
#include "sales_desk/ConnectionProbe.h"

#include <QSqlQuery>

bool ConnectionProbe::isAlive(QSqlDatabase db)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && query.next();
}

void ConnectionProbe::reconnectIfDead(QSqlDatabase db)
{
    try {
        if (!db.isValid() || isAlive(db))
            return;
        // The handle shares its connection with the caller's, so the reopening reaches the caller
        // too.
        db.close();
        db.open();
    } catch (...) {
        // Nothing is reported here: the caller's query tells.
    }
}
