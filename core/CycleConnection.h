#pragma once

#include "core/KestrelDatabase.h"

#include <QSqlDatabase>
#include <QString>

// A worker's database connection for one cycle: registered and opened when made, rolled back
// (when a transaction is left), closed and removed when it ends, so that a worker between cycles
// holds no attachment, transaction or lock. Made and ended on the worker's own thread.
class CycleConnection {
public:
    // Opens the target under a connection name of its own (`prefix` and a serial number); an
    // empty database name is not opened.
    CycleConnection(const QString &prefix, const ConnectionTarget &target);
    ~CycleConnection();
    CycleConnection(const CycleConnection &) = delete;
    CycleConnection &operator=(const CycleConnection &) = delete;

    // Open and answering the probe.
    bool answers() const;
    QSqlDatabase database() const;
    QString name() const { return m_name; }
    // Why the open failed; empty when it did not.
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};
