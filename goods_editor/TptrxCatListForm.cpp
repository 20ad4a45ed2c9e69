#include "goods_editor/TptrxCatListForm.h"

TptrxCatListForm::TptrxCatListForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TptrxCatListForm"));
    setWindowTitle(QStringLiteral("Pantrix カテゴリーコード"));
}
