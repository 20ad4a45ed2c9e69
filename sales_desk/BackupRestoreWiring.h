#pragma once

class TBackupSplashForm;
class TkstlMainForm;
class TkstlProForm;
struct BackupRestoreHooks;

// Connects the backup and restore to the settings window's four buttons. Call once at start.
void InstallBackupRestore();

// The close's backup splash: shown over the main window while the backup runs.
void BindBackupSplash(TkstlMainForm &mainForm, TBackupSplashForm *splash);

// What the buttons take from the given settings window and the program's main window.
BackupRestoreHooks BackupRestoreHooksFor(TkstlProForm &form);
