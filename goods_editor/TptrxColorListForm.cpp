#include "goods_editor/TptrxColorListForm.h"

TptrxColorListForm::TptrxColorListForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TptrxColorListForm"));
    setWindowTitle(QStringLiteral("Pantrix カラーコード"));
}
