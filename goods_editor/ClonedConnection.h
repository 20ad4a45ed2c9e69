#pragma once

#include <QString>

// A connection of the calling thread with the settings of another (named) one, opened when made
// and removed when this ends. Worker threads use it: a connection belongs to the thread that
// opened it.
class ClonedConnection {
public:
    ClonedConnection(const QString &source, const QString &purpose);
    ~ClonedConnection();
    ClonedConnection(const ClonedConnection &) = delete;
    ClonedConnection &operator=(const ClonedConnection &) = delete;

    QString name() const { return m_name; }

private:
    QString m_name;
};
