#include "maintenance/TkstlSetButton2Form.h"

TkstlSetButton2Form::TkstlSetButton2Form(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlSetButton2Form"));
}
