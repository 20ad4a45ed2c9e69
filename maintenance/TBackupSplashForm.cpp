/*
 * Sets up a plain widget that carries just its object name.
 */
#include "maintenance/TBackupSplashForm.h"

TBackupSplashForm::TBackupSplashForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TBackupSplashForm"));
}
