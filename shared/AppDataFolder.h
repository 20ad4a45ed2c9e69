#pragma once

#include <QString>

// The user's data folder (no trailing separator), or the empty text when the system gives none
// that can be used: callers treat that as an error, never as the root folder.
QString AppDataFolder();

// "<AppDataFolder>/deVudu/Kestrel", where both programs keep their per-user files; created when
// missing. Raises AppError when there is no usable data folder.
QString KestrelDataFolder();

// "<AppDataFolder>/deVudu/DB", the default database folder. Raises AppError like KestrelDataFolder.
QString DefaultDatabaseFolder();

// "<AppDataFolder>/deVudu/db-backup/", the programs' default backup folder (not made here), or the
// empty text when there is no usable data folder.
QString DefaultBackupFolder();
