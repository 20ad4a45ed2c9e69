#include "sales_desk/TkstlCountryListForm.h"

TkstlCountryListForm::TkstlCountryListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlCountryListForm"));
}
