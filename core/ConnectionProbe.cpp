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
        db.close();
        db.open();
    } catch (...) {
        // Nothing is reported here: the caller's query tells.
    }
}
