#include "sales_desk/TkstlShipListForm.h"

TkstlShipListForm::TkstlShipListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlShipListForm"));
}
