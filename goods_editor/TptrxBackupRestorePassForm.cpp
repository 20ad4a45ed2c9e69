/*
 * Puts an object name, a caption and a fixed note on the shared password prompt once its base
 * constructor has run, and adds no other behaviour.
 */
#include "goods_editor/TptrxBackupRestorePassForm.h"

const QString TptrxBackupRestorePassForm::kNote = QStringLiteral(
    "個人情報保護のため外部メモリーへバックアップする際はパスワードを設定することをお勧めします。");
const QString TptrxBackupRestorePassForm::kCaption
    = QStringLiteral("Pantrix for Kestrel - バックアップ・リストア");

TptrxBackupRestorePassForm::TptrxBackupRestorePassForm(QWidget *parent)
    : TkstlBackupRestorePassForm(parent)
{
    setObjectName(QStringLiteral("TptrxBackupRestorePassForm"));
    setWindowTitle(kCaption);
    setNoteText(kNote);
}
