#include "sales_desk/TkstlTaxPriceForm.h"

TkstlTaxPriceForm::TkstlTaxPriceForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlTaxPriceForm"));
}
