#include "sales_desk/TkstllqCodeListForm.h"

TkstllqCodeListForm::TkstllqCodeListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstllqCodeListForm"));
}
