#include "sales_desk/TkstlStatusListForm.h"

TkstlStatusListForm::TkstlStatusListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlStatusListForm"));
}
