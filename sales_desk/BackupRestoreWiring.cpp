/*
 * Supplies the backup and restore code with callbacks into the settings window, the main window
 * and the database connections, so that it needs to know none of them. A click on one of the
 * buttons builds a fresh set of hooks for the clicked window and runs one action with it. The
 * backup at the close takes the same path, starting from the main window's hooks. Windows are held
 * by guarded pointers or looked up at the moment of use, so a callback whose window is gone does
 * nothing or gives an empty answer.
 */
#include "sales_desk/BackupRestoreWiring.h"

#include "core/KestrelDatabase.h"
#include "maintenance/BackupRestoreActions.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"

#include "shared/SqlHelpers.h"
#include "shared/TBackupSplashForm.h"

#include <QDir>
#include <QPointer>
#include <QSqlDatabase>

BackupRestoreHooks BackupRestoreHooksFor(TkstlProForm &form)
{
    const QPointer<TkstlProForm> window(&form);
    // Held by a plain pointer, unlike the window, so the settings must outlive the hooks that
    // capture them.
    KestrelSettings *settings = form.settings();
    BackupRestoreHooks hooks;
    hooks.window = &form;
    hooks.mode = [settings] { return settings->values().dbMode(); };
    hooks.backupFolder = [settings] { return settings->text(SettingKey::BackupFolder); };
    hooks.setBackupFolder
        = [settings](const QString &folder) { settings->set(SettingKey::BackupFolder, folder); };
    hooks.restoreFile = [window] { return window ? window->restoreFileName() : QString(); };
    hooks.setRestoreFile = [window](const QString &file) {
        if (window)
            window->setRestoreFileName(file);
    };
    // The file the main PC really opens, whatever folder that is.
    hooks.databaseFile = [settings] {
        const QString folder = settings->values().connectionSettings().localFolder;
        return QDir(folder).absoluteFilePath(QStringLiteral("kstl.gdb"));
    };
    hooks.account = [settings] {
        const DatabaseConnectionSettings connection = settings->values().connectionSettings();
        return std::pair { connection.parentUser, connection.parentPassword };
    };
    hooks.closeConnections = [] {
        for (const QString &name :
            { KestrelDatabase::kLocal1, KestrelDatabase::kLocal2, KestrelDatabase::kGoods }) {
            // The false keeps the lookup from opening a closed connection just to close it again;
            // a name that was never added gives an invalid object, which is skipped.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                CloseConnection(db);
        }
    };
    hooks.reconnect = [window] {
        if (window)
            window->DBOpenButtonClick(nullptr);
    };
    hooks.stopWorkers = [] {
        // The watchdog goes off before the threads stop and, in startWorkers, comes on after they
        // are created, so it runs only while there are threads. Keep both orders when adding
        // steps.
        if (TkstlMainForm *main = KestrelForms::currentForm(&KestrelForms::kstlMainForm)) {
            main->setWatchdogRunning(false);
            main->workerThreads().stopThreads();
        }
    };
    hooks.startWorkers = [] {
        if (TkstlMainForm *main = KestrelForms::currentForm(&KestrelForms::kstlMainForm)) {
            main->showFirstPage();
            main->workerThreads().createThreads();
            main->setWatchdogRunning(true);
        }
    };
    hooks.setBackupEnabled = [window](bool enabled) {
        if (window)
            window->setHookedButtonEnabled(QStringLiteral("BackUpButton"), enabled);
    };
    hooks.setRestoreEnabled = [window](bool enabled) {
        if (window)
            window->setHookedButtonEnabled(QStringLiteral("RestoreButton"), enabled);
    };
    // Looked up once when the hooks are built, not at each use as the main window is; building the
    // hooks anew for each click keeps it current.
    hooks.splash = KestrelForms::currentForm(&KestrelForms::BackupSplashForm);
    hooks.log = [](const QString &line) { qInfo().noquote() << "backup/restore:" << line; };
    return hooks;
}

void InstallBackupRestore()
{
    // The hooks belong to the class, not to one window, so this can run before a settings window
    // exists; the form is passed in at the click. Each action object is a temporary that is gone
    // when the click ends, so no later callback may refer to it.
    auto &actions = TkstlProForm::hooks().buttonActions;
    actions[QStringLiteral("BackUpButton")]
        = [](TkstlProForm &form) { BackupRestoreActions(BackupRestoreHooksFor(form)).BackUpButtonClick(); };
    actions[QStringLiteral("RestoreButton")]
        = [](TkstlProForm &form) { BackupRestoreActions(BackupRestoreHooksFor(form)).RestoreButtonClick(); };
    actions[QStringLiteral("Button6")]
        = [](TkstlProForm &form) { BackupRestoreActions(BackupRestoreHooksFor(form)).Button6Click(); };
    actions[QStringLiteral("Button7")]
        = [](TkstlProForm &form) { BackupRestoreActions(BackupRestoreHooksFor(form)).Button7Click(); };
}

// A null splash is allowed: showing and hiding then do nothing, and the backup still runs.
void BindBackupSplash(TkstlMainForm &mainForm, TBackupSplashForm *splash)
{
    const QPointer<TBackupSplashForm> shown(splash);
    const QPointer<TkstlMainForm> main(&mainForm);
    mainForm.hooks().showBackupSplash = [shown, main] {
        if (!shown)
            return;
        // Puts the splash's centre on the main window's. A 1000x800 frame at 0,0 has its centre at
        // 499,399 and a 300x100 splash at 149,49, so the splash moves to 350,350.
        if (main)
            shown->move(main->frameGeometry().center() - shown->rect().center());
        shown->show();
        shown->raise();
    };
    mainForm.hooks().hideBackupSplash = [shown] {
        if (shown)
            shown->hide();
    };
    mainForm.hooks().runBackup = [] {
        // Without a settings window no backup is made and the result is false, the same as when
        // the backup itself reports a failure.
        TkstlProForm *settings = KestrelForms::currentForm(&KestrelForms::kstlProForm);
        return settings && BackupRestoreActions(BackupRestoreHooksFor(*settings)).BackUpButtonClick();
    };
}
