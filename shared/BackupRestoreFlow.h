#pragma once

#include "shared/AppMessageDlg.h"
#include "shared/FirebirdBackup.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QWidget;
class TBackupSplashForm;

// What the backup and restore buttons need of a program's windows, bound by that program; an entry
// not set does nothing.
struct BackupRestoreFlowHooks {
    QWidget *window = nullptr; // the settings window: owner of the prompt and the dialogs
    std::function<bool()> localMode; // backup and restore only on the local database file
    std::function<QString()> backupFolder; // BackupFolderLEdit
    std::function<void(const QString &)> setBackupFolder;
    std::function<QString()> restoreFile; // RestoreFileLEdit
    std::function<void(const QString &)> setRestoreFile;
    // The file the program opens and the account for the tool.
    std::function<QString()> databaseFile;
    std::function<std::pair<QString, QString>()> account;
    std::function<void()> closeConnections;
    std::function<void()> reconnect; // the connect without its success message
    // Workers that hold their own connections: stopped before a restore, made again after it.
    std::function<void()> stopWorkers;
    std::function<void()> startWorkers;
    std::function<void(bool)> setBackupEnabled;
    std::function<void(bool)> setRestoreEnabled;
    // The prompt: the typed text, nothing when it was closed without OK. Not set: the real prompt.
    std::function<std::optional<QString>(const QString &label)> askPassword;
    // Folder and file dialogs: the chosen path, empty when cancelled. Not set: the real dialogs.
    std::function<QString(const QString &start)> chooseFolder;
    std::function<QString(const QString &start)> chooseFile;
    // Shown by the close while its backup runs. It stays on top, so the flow hides it before each
    // message and prompt and shows it again while the work runs.
    TBackupSplashForm *splash = nullptr;
    std::function<QDateTime()> clock; // not set: the local time
    QString gbak = QStringLiteral("gbak");
    std::function<void(const QString &line)> log; // the tool's output and the reasons, never a password
};

// Where the two programs' backup and restore differ.
struct BackupRestoreProfile {
    QString namePrefix; // "Kestrel_", "Pantrix_"
    QString restoreQuestion; // asked first; empty: none
    QString restoreEnded; // the restore's last message
    QString toolNotStarted; // restore: gbak could not be started; empty: the restore failure
    QStringList requiredTables; // a usable restored file has them
    QStringList keptGenerators; // never moved backwards by a restore
    bool stepsOnSplash = true; // the splash tells each step; false: it keeps "バックアップ中..."
};

// The settings window's backup and restore of a Firebird file, as both programs run them: the mode
// and folder checks, connections closed meanwhile, the password prompt, the engine, every message.
class BackupRestoreFlow {
public:
    static const QString kNotLocalBackup;
    static const QString kNotLocalRestore;
    static const QString kNoFolder;
    static const QString kNoFile;
    static const QString kBackupFirstLabel;
    static const QString kBackupSecondLabel;
    static const QString kRestoreLabel;
    static const QString kMismatch;
    static const QString kSaveFailed;
    static const QString kBackupEnded;
    static const QString kExtractFailed;
    static const QString kRestoreFailed;
    static const QString kRestoreCancelled;

    BackupRestoreFlow(BackupRestoreFlowHooks hooks, BackupRestoreProfile profile);

    // True when an archive was written.
    bool backUp();
    void restore();
    void chooseRestoreFile(); // starts in the backup folder
    void chooseBackupFolder();

private:
    bool BackupDatabase();
    void RestoreDatabase(const QString &typedPassword);
    FirebirdBackupJob job() const;
    std::optional<QString> askPassword(const QString &label);
    void setSplash(bool working, const QString &step = {});
    void log(const FirebirdBackupResult &result);
    MsgButton tell(const QString &text, MsgKind kind, MsgButtons buttons = MsgButton::OK);
    void hideSplash();

    bool m_splashShown = false; // the close showed it before the backup began

    BackupRestoreFlowHooks m_hooks;
    BackupRestoreProfile m_profile;
};
