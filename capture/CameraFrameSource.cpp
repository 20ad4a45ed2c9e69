#include "capture/CameraFrameSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

CameraFrameSource::CameraFrameSource(QObject *parent)
    : FrameSource(parent)
{
}

CameraFrameSource::~CameraFrameSource()
{
    stop();
}

const QList<QCameraDevice> &CameraFrameSource::devices() const
{
    if (!m_devices)
        m_devices = QMediaDevices::videoInputs();
    return *m_devices;
}

QStringList CameraFrameSource::cameraNames() const
{
    QStringList names;
    for (const QCameraDevice &device : devices())
        names.append(device.description());
    return names;
}

bool CameraFrameSource::startCamera(const QString &name)
{
    const QList<QCameraDevice> &all = devices();
    const auto device = std::find_if(all.cbegin(), all.cend(),
        [&](const QCameraDevice &candidate) { return candidate.description() == name; });
    if (device == all.cend())
        return false;
    m_camera = new QCamera(*device, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    // The sink may call from the pipeline's thread: the frame is filtered there, under the filter's lock.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, this, &CameraFrameSource::takeFrame, Qt::DirectConnection);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error != QCamera::NoError)
            emit errorOccurred(text);
    });
    m_camera->start();
    return m_camera->error() == QCamera::NoError;
}

void CameraFrameSource::stopCamera()
{
    if (m_camera) {
        disconnect(m_camera, nullptr, this, nullptr);
        m_camera->stop();
    }
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    // Later: the pipeline may still be handing the sink a frame.
    for (QObject *part : { static_cast<QObject *>(m_session), static_cast<QObject *>(m_camera),
             static_cast<QObject *>(m_sink) })
        if (part)
            part->deleteLater();
    m_session = nullptr;
    m_camera = nullptr;
    m_sink = nullptr;
}

void CameraFrameSource::takeFrame(const QVideoFrame &frame)
{
    if (frame.isValid())
        deliverFrame(frame.toImage());
}
