#pragma once

#include <QSqlDatabase>

// The probe of a database connection that the pickers and lists run before they query.
class ConnectionProbe {
public:
    // A round trip to the server; false for a closed or dead connection.
    static bool isAlive(QSqlDatabase db);
    // Reopens the connection with its current parameters when the probe fails. Never raises and
    // reports nothing: the caller's own query fails when the connection is still closed.
    static void reconnectIfDead(QSqlDatabase db);
};
