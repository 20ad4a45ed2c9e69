#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One backup or restore of a Firebird database file through gbak, shared by Kestrel and Pantrix.
// gbak runs with an argument list, the account only in its own environment (on top of the program's
// Firebird environment, so it shares the file with the embedded engine), and the caller's event loop
// keeps running while it and the zip work go on.
struct FirebirdBackupJob {
    QString databaseFile; // the live file
    QString user; // database account for gbak
    QString password;
    QString typedPassword; // what the user typed; the archive's password is its scrambled form
    QString gbak = QStringLiteral("gbak");
    int timeoutMs = 4 * 60 * 60 * 1000; // a large database takes long
    // Backup: the folder (ending in "/") and the name's prefix ("Kestrel_", "Pantrix_") and clock.
    QString backupFolder;
    QString namePrefix;
    QDateTime now;
    // Restore: the archive, the tables a usable result must have and the generators that must not
    // move backwards (their live values are kept when higher).
    QString archiveFile;
    QStringList requiredTables;
    QStringList keptGenerators;
    // The step in words, for the splash.
    std::function<void(const QString &step)> progress;
};

struct FirebirdBackupResult {
    enum class Kind {
        Done,
        ToolFailed, // backup: gbak did not end with 0 ("保存に失敗しました…")
        ArchiveFailed, // backup: the archive could not be written
        ExtractFailed, // restore: no expected entry, a wrong password, a damaged archive
        RestoreFailed, // restore: gbak, the check of the result or the swap failed
        ToolNotStarted, // restore: gbak could not be started at all
    };
    Kind kind = Kind::Done;
    QString file; // backup: the archive written
    QString detail; // why, for the log (never a password)
    QString toolOutput; // gbak's output, for the log
    bool ok() const { return kind == Kind::Done; }
};

// "Kestrel_202601311705": the prefix and the minute.
QString BackupName(const QString &prefix, const QDateTime &now);

// gbak -t -g into <folder><name>.gbk, zipped into <folder><name>.zip (its one entry <name>.gbk); the
// ".gbk" is deleted afterwards. No archive is made from a failed tool run.
FirebirdBackupResult BackupFirebirdDatabase(const FirebirdBackupJob &job);

// Why the archive's entry cannot be extracted beside the database: its declared size exceeds the
// free space of the database's folder (both figures in the text). Empty when it fits.
QString RestoreSpaceShortage(const QString &archiveFile, const QString &entry, const QString &databaseFolder);

// Extracts only the entry <archive name>.gbk into a private folder, gbak -r into "<database>.temp"
// (a stale one removed first), checks the result, raises the kept generators, and replaces the live
// file by one rename while no other attachment holds it; the old file stays as "<database>.bak".
// Every failure leaves the live file untouched. The caller has closed its own connections.
FirebirdBackupResult RestoreFirebirdDatabase(const FirebirdBackupJob &job);

// Attachments to the file other than the asking one (system attachments left out); -1 when the file
// cannot be opened or no answer comes within timeoutMs.
int OtherAttachments(
    const QString &databaseFile, const QString &user, const QString &password, int timeoutMs = 30000);

// The same attachments, each as its program's name and process id ("isql-fb (PID 42)"), or the empty
// text when the attachment does not tell; nothing when it cannot be told.
std::optional<QStringList> AttachmentHolders(
    const QString &databaseFile, const QString &user, const QString &password, int timeoutMs = 30000);

// "ほかのプログラムがデータベースを使用中です。", followed by the holders that have a name.
QString InUseText(const QStringList &holders);

// The one entry a backup archive holds: its own name with ".gbk".
QString BackupEntryName(const QString &archiveFile);

// Whether that entry is encrypted, so that a restore needs the password. False for an archive that
// cannot be read or lacks the entry: its extraction then says what is wrong.
bool BackupArchiveIsEncrypted(const QString &archiveFile);
