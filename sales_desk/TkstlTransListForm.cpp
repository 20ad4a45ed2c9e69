#include "sales_desk/TkstlTransListForm.h"

TkstlTransListForm::TkstlTransListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlTransListForm"));
}
