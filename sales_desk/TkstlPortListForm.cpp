#include "sales_desk/TkstlPortListForm.h"

TkstlPortListForm::TkstlPortListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlPortListForm"));
}
