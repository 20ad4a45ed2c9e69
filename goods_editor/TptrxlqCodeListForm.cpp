#include "goods_editor/TptrxlqCodeListForm.h"

TptrxlqCodeListForm::TptrxlqCodeListForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TptrxlqCodeListForm"));
    setWindowTitle(QStringLiteral("Pantrix 酒品目コード"));
}
