#pragma once

#include "core/KestrelSettingsValues.h"
#include "shared/BackupRestoreFlow.h"

#include <QStringList>
#include <functional>

// The settings window's backup and restore buttons. What they need of the windows comes through
// these hooks, bound by the wiring; an entry not set does nothing.
struct BackupRestoreHooks : BackupRestoreFlowHooks {
    std::function<DbMode()> mode; // only the main PC's local database is backed up and restored
};

// Kestrel's backup and restore: the shared flow with Kestrel's archive name, its question before a
// restore, the tables of kstl.gdb and the key generator kept.
class BackupRestoreActions : public BackupRestoreFlow {
public:
    static const QString kRestoreQuestion;
    static const QString kRestoreEnded;

    explicit BackupRestoreActions(BackupRestoreHooks hooks);

    bool BackUpButtonClick() { return backUp(); } // true when an archive was written
    void RestoreButtonClick() { restore(); }
    void Button6Click() { chooseRestoreFile(); } // RestoreFileOpenDialog
    void Button7Click() { chooseBackupFolder(); } // folder dialog

    // The tables a restored Kestrel database must have and the generators it keeps.
    static QStringList kestrelTables();
};
