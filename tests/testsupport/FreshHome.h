#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

// Points HOME and the XDG folders at a new empty folder for as long as it lives, so a test never
// reads or writes the real user's files; the old values come back when it ends.
class FreshHome {
public:
    FreshHome();
    ~FreshHome();
    FreshHome(const FreshHome &) = delete;
    FreshHome &operator=(const FreshHome &) = delete;

    QString path() const { return m_dir.path(); }
    // The user's data folder under the fresh home (what AppDataFolder reports).
    QString dataFolder() const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};
