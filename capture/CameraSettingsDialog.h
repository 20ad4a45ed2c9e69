#pragma once

#include <QDialog>

// The settings a camera offers (focus, exposure and white balance, each only where the camera supports
// more than one mode) around the source's panel of them. Changes apply at once.
class CameraSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Takes the panel over.
    CameraSettingsDialog(QWidget *panel, const QString &caption, QWidget *parent = nullptr);
};
