#pragma once

#include "core/KestrelSettingsValues.h"
#include "shared/FirebirdBackup.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TBackupSplashForm;

// The settings window's backup and restore buttons. What they need of the windows comes through
// these hooks, bound by the wiring; an entry not set does nothing.
struct BackupRestoreHooks {
    QWidget *window = nullptr; // the settings window: owner of the prompt and the dialogs
    std::function<DbMode()> mode;
    std::function<QString()> backupFolder; // BackupFolderLEdit
    std::function<void(const QString &)> setBackupFolder;
    std::function<QString()> restoreFile; // RestoreFileLEdit
    std::function<void(const QString &)> setRestoreFile;
    // The file the main PC opens and the account for the tool.
    std::function<QString()> databaseFile;
    std::function<std::pair<QString, QString>()> account;
    std::function<void()> closeConnections; // the main window's three connections
    std::function<void()> reconnect; // DBOpenButtonClick
    // Watchdog off, then the sender and the copy thread stopped and freed (sender first).
    std::function<void()> stopWorkers;
    // The main window's first page, new threads, watchdog on.
    std::function<void()> startWorkers;
    std::function<void(bool)> setBackupEnabled; // BackUpButton
    std::function<void(bool)> setRestoreEnabled; // RestoreButton
    // The prompt: the typed text, nothing when it was closed without OK. Not set: the real prompt.
    std::function<std::optional<QString>(const QString &label)> askPassword;
    // Folder and file dialogs: the chosen path, empty when cancelled. Not set: the real dialogs.
    std::function<QString(const QString &start)> chooseFolder;
    std::function<QString(const QString &start)> chooseFile;
    TBackupSplashForm *splash = nullptr;
    std::function<QDateTime()> clock; // not set: the local time
    QString gbak = QStringLiteral("gbak");
    std::function<void(const QString &line)> log; // the tool's output and the reasons, never a password
};

class BackupRestoreActions {
public:
    static const QString kNotLocalBackup;
    static const QString kNotLocalRestore;
    static const QString kNoFolder;
    static const QString kNoFile;
    static const QString kRestoreQuestion;
    static const QString kBackupFirstLabel;
    static const QString kBackupSecondLabel;
    static const QString kRestoreLabel;
    static const QString kMismatch;
    static const QString kSaveFailed;
    static const QString kBackupEnded;
    static const QString kExtractFailed;
    static const QString kRestoreFailed;
    static const QString kRestoreEnded;

    explicit BackupRestoreActions(BackupRestoreHooks hooks);

    void BackUpButtonClick();
    void RestoreButtonClick();
    void Button6Click(); // RestoreFileOpenDialog
    void Button7Click(); // folder dialog

    // The tables a restored Kestrel database must have and the generators it keeps.
    static QStringList kestrelTables();

private:
    void BackupDatabase();
    void RestoreDatabase();
    FirebirdBackupJob job() const;
    std::optional<QString> askPassword(const QString &label);
    void setSplash(bool working, const QString &step = {});
    void log(const FirebirdBackupResult &result);

    BackupRestoreHooks m_hooks;
};
