#pragma once

#include "capture/FrameSource.h"

#include <QCameraDevice>
#include <QList>
#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoFrame;

// The cameras of this PC through Qt Multimedia. The list of cameras is taken once, when it is first
// asked for (that loads the system's video support, which a program start need not wait for); each
// start builds a new capture session.
class CameraFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    QStringList cameraNames() const override;
    QCamera *camera() const override { return m_camera; }

protected:
    bool startCamera(const QString &name) override;
    void stopCamera() override;

private:
    void takeFrame(const QVideoFrame &frame);
    const QList<QCameraDevice> &devices() const;

    mutable std::optional<QList<QCameraDevice>> m_devices;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink = nullptr;
};
