#pragma once

#include "shared/TkstlBackupRestorePassForm.h"

// Pantrix's password prompt of the backup and the restore: Kestrel's prompt with a fixed second
// label recommending a password for external media, and Pantrix's caption.
class TptrxBackupRestorePassForm : public TkstlBackupRestorePassForm {
    Q_OBJECT

public:
    static const QString kNote;
    static const QString kCaption;

    explicit TptrxBackupRestorePassForm(QWidget *parent = nullptr);
};
