#pragma once

#include <QDialog>

class QCamera;

// The settings a camera offers through Qt Multimedia: focus, exposure and white balance, each only
// where the camera supports more than one mode. Changes apply at once.
class CameraSettingsDialog : public QDialog {
    Q_OBJECT

public:
    CameraSettingsDialog(QCamera &camera, const QString &caption, QWidget *parent = nullptr);

    // Whether the camera offers any of these settings; a null camera offers none.
    static bool hasSettings(const QCamera *camera);
};
