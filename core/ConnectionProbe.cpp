#include "core/ConnectionProbe.h"

#include "shared/SqlHelpers.h"

bool ConnectionProbe::isAlive(QSqlDatabase db)
{
    return ConnectionAnswers(db);
}

void ConnectionProbe::reconnectIfDead(QSqlDatabase db)
{
    try {
        if (!db.isValid() || isAlive(db))
            return;
        CloseConnection(db);
        db.open();
    } catch (...) {
        // Nothing is reported here: the caller's query tells.
    }
}
