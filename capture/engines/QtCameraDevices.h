#pragma once

#include "capture/CameraEngines.h"

#include <QCameraDevice>
#include <QList>
#include <QObject>
#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The cameras of this PC through Qt Multimedia. The list is taken once, at the first call (that loads
// the system's video support); each start builds a new capture session.
class QtCameraDevices : public QObject, public CameraDevices {
    Q_OBJECT

public:
    QtCameraDevices();
    ~QtCameraDevices() override;

    QStringList names() override;
    bool start(const QString &name, std::function<void(const QImage &)> frame,
        std::function<void(const QString &)> failed) override;
    void stop() override;
    QWidget *settingsPanel(QWidget *parent) override;
    bool hasSettings() const override;

private:
    const QList<QCameraDevice> &devices();

    std::optional<QList<QCameraDevice>> m_devices;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink = nullptr;
};
