#include "maintenance/TkstlPCNameForm.h"

TkstlPCNameForm::TkstlPCNameForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlPCNameForm"));
}
