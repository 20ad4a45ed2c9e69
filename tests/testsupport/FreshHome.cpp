/*
 * Swaps the environment variables that decide where files go, and puts them back on destruction.
 * Child processes started meanwhile inherit the new values.
 */
#include "FreshHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const char *const kVariables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
    "XDG_RUNTIME_DIR", "FIREBIRD", "FIREBIRD_TMP", "FIREBIRD_LOCK" };
}

FreshHome::FreshHome()
{
    // Saved before anything is changed. The flag is needed because qgetenv gives an empty value
    // both for an unset variable and for one set to nothing.
    for (const char *name : kVariables)
        m_saved[name] = { qEnvironmentVariableIsSet(name), qgetenv(name) };
    const QString home = m_dir.path();
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    QDir().mkpath(runtime);
    // The runtime folder must be open to its owner only, as the XDG rules demand.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qunsetenv("FIREBIRD");
    qunsetenv("FIREBIRD_TMP");
    qunsetenv("FIREBIRD_LOCK");
}

FreshHome::~FreshHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value.first)
            qputenv(name.constData(), value.second);
        else
            qunsetenv(name.constData());
    }
}

QString FreshHome::dataFolder() const
{
    // Qt reads XDG_DATA_HOME at each call, so this gives .local/share under the new home.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
