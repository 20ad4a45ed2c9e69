#include "maintenance/TkstlSetButtonForm.h"

TkstlSetButtonForm::TkstlSetButtonForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlSetButtonForm"));
}
