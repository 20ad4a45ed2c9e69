/*
 * Puts a camera's settings panel above a Close button. The dialog becomes the panel's parent and
 * so deletes it; without a panel only the button is shown. Close arrives as rejected(), as the
 * button has the reject role.
 */
#include "capture/CameraSettingsDialog.h"

#include "shared/WindowFrame.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CameraSettingsDialog::CameraSettingsDialog(QWidget *panel, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraSettingsDialog"));
    UseDialogFrame(*this);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    if (panel) {
        panel->setParent(this);
        layout->addWidget(panel);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
