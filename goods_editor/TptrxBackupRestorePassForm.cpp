#include "goods_editor/TptrxBackupRestorePassForm.h"

const QString TptrxBackupRestorePassForm::kNote = QStringLiteral(
    "個人情報保護のため外部メモリーへバックアップする際はパスワードを設定することをお勧めします。");

TptrxBackupRestorePassForm::TptrxBackupRestorePassForm(QWidget *parent)
    : TkstlBackupRestorePassForm(parent)
{
    setObjectName(QStringLiteral("TptrxBackupRestorePassForm"));
    setNoteText(kNote);
}
