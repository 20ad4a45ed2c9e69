#include "goods_editor/TptrxSuppListForm.h"

TptrxSuppListForm::TptrxSuppListForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TptrxSuppListForm"));
    setWindowTitle(QStringLiteral("Pantrix 取引先コード"));
}
