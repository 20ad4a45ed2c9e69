#pragma once

#include "capture/FrameSource.h"

#include <memory>

class CameraDevices;
class CameraModule;

// The cameras of this PC, through the camera module. The module is loaded and the cameras listed
// when they are first asked for (that loads the system's video support, which a program start need
// not wait for); without the module there is no camera, and unavailableText() says why.
class CameraFrameSource : public FrameSource {
    Q_OBJECT

public:
    // Null module: the program's.
    explicit CameraFrameSource(CameraModule *module = nullptr, QObject *parent = nullptr);
    ~CameraFrameSource() override;

    QStringList cameraNames() const override;
    QString unavailableText() const override;
    bool hasSettings() const override;
    QWidget *settingsPanel(QWidget *parent) override;

protected:
    bool startCamera(const QString &name) override;
    void stopCamera() override;

private:
    CameraDevices *devices() const;

    CameraModule *m_module;
    mutable bool m_devicesMade = false;
    mutable std::unique_ptr<CameraDevices> m_devices;
};
