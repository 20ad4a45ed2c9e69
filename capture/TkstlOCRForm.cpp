#include "capture/TkstlOCRForm.h"

TkstlOCRForm::TkstlOCRForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlOCRForm"));
}
