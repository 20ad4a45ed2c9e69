#pragma once

#include "core/KestrelDatabase.h"

#include <QSqlDatabase>
#include <QString>

// A database connection held only while its owner works: opened when this object is made and, when
// it ends, any transaction still open is rolled back and the attachment closed again.
//
// The embedded engine keeps an attachment's page locks (after a write, exclusive ones) and its
// monitoring lock for as long as the attachment lives, and another process that needs them (gbak,
// Pantrix, a second program or an administrator's tool) has to get them back from this process.
// So nothing stays attached while idle: a worker thread opens its connection for each cycle of its
// work and closes it at the cycle's end, and the main window opens kstlIBDb2 only for the list
// that reads through it. Made and ended on the owner's thread.
class CycleConnection {
public:
    // Opens the target under a connection name of its own (`prefix` and a serial number), removed
    // again at the end; an empty database name is not opened.
    CycleConnection(const QString &prefix, const ConnectionTarget &target);
    // Opens the registered connection with the name and account it has; it stays registered. One
    // that is open already (an outer user's) is used as it is and left open at the end.
    explicit CycleConnection(const QString &connectionName);
    ~CycleConnection();
    CycleConnection(const CycleConnection &) = delete;
    CycleConnection &operator=(const CycleConnection &) = delete;

    bool isOpen() const;
    // Open and answering the probe.
    bool answers() const;
    QSqlDatabase database() const;
    QString name() const { return m_name; }
    // Why the open failed; empty when it did not.
    QString error() const { return m_error; }

private:
    void open();

    QString m_name;
    bool m_registeredHere = false;
    bool m_openedHere = false;
    QString m_error;
};
