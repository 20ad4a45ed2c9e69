#include "sales_desk/TkstlKeyBoardForm.h"

TkstlKeyBoardForm::TkstlKeyBoardForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlKeyBoardForm"));
}
