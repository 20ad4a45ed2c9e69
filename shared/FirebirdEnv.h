#pragma once

#include <QString>
#include <cerrno>

// Prepares the process for the embedded Firebird engine: the folder for its temporary and lock files
// ("firebird_user" in the Kestrel data folder), FIREBIRD_TMP, FIREBIRD_LOCK (kept when set from
// outside) and FIREBIRD, which points at a root of our own whose firebird.conf asks for SuperClassic,
// so that Kestrel, its threads, Pantrix and gbak can all open one database file at once.
// Runs its work once per process; call it before the first attachment and before any thread starts.
// Returns the Firebird folder; raises AppError when it cannot be made.
QString PrepareEmbeddedFirebirdEnv();

// The work itself, below a given data folder, every time it is called (tests use it directly).
QString PrepareFirebirdEnvironment(const QString &kestrelDataFolder);

// The installed engine's folder (plugins, intl, firebird.msg).
QString FirebirdEngineFolder();

// Firebird 3.0.11 opens its shared files (lock table, monitoring) in a loop that repeats fstat() for
// as long as errno reads EINTR, and fstat() succeeding leaves errno as it was. A signal that
// interrupted an earlier call on this thread (SIGTERM while the event loop waits) leaves EINTR
// there, and the next attach, detach or monitoring read spins for ever, holding the engine's locks
// that other processes wait on. So errno is cleared before a thread goes into the engine.
inline void ClearStaleErrno()
{
    errno = 0;
}

// True when some process we can see has the file open. Lock files are never deleted while so.
bool IsFileOpenByAnyProcess(const QString &path);
