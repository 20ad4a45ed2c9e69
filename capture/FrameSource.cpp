/*
 * Runs each delivered frame through the current start's rotate filter, keeps the result as the
 * latest picture and then announces it. The lock guards the filter pointer and that picture,
 * because frames may come from another thread while the owner starts or stops. StillFrameSource
 * uses the same path for a fixed picture.
 */
#include "capture/FrameSource.h"

#include <QMutexLocker>

bool FrameSource::start(const QString &name)
{
    stop();
    {
        // The filter must be in place before startCamera(), which may already deliver frames;
        // without one they are dropped.
        QMutexLocker lock(&m_frameLock);
        m_filter = std::make_shared<TVideoRotateFilter>(kFilterName);
        m_latest = QImage();
    }
    m_filter->setOutputConnected(true);
    m_active = startCamera(name);
    if (m_active)
        m_filter->setRunning(true);
    return m_active;
}

void FrameSource::stop()
{
    if (m_active)
        stopCamera();
    m_active = false;
    QMutexLocker lock(&m_frameLock);
    m_filter.reset();
    m_latest = QImage();
}

std::uint32_t FrameSource::setRotation(TRotationType rotation)
{
    if (!m_filter)
        return RotateResult::E_UNEXPECTED;
    const std::uint32_t result = m_filter->SetRotate(rotation);
    // A refused rotation changes nothing, so no picture is given again.
    if (!RotateResult::failed(result))
        rotationChanged();
    return result;
}

QImage FrameSource::latestFrame() const
{
    QMutexLocker lock(&m_frameLock);
    return m_latest;
}

void FrameSource::deliverFrame(const QImage &frame)
{
    // This copy keeps the filter alive if stop() drops it during the transform, which runs outside
    // the lock.
    std::shared_ptr<TVideoRotateFilter> filter;
    {
        QMutexLocker lock(&m_frameLock);
        filter = m_filter;
    }
    if (!filter)
        return;
    const QImage filtered = filter->transformImage(frame);
    if (filtered.isNull())
        return;
    {
        QMutexLocker lock(&m_frameLock);
        if (filter != m_filter)
            return; // the camera was stopped or restarted meanwhile
        m_latest = filtered;
    }
    // Emitted after the lock is released, as a slot called directly may ask for latestFrame(),
    // which takes the same lock.
    emit frameChanged();
}

StillFrameSource::StillFrameSource(QStringList names, QObject *parent)
    : FrameSource(parent)
    , m_names(std::move(names))
{
}

void StillFrameSource::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (isActive())
        deliverFrame(m_picture);
}

bool StillFrameSource::startCamera(const QString &name)
{
    if (!m_names.contains(name) || name == m_busy)
        return false;
    m_started = name;
    // isActive() is still false here, but start() has already made the filter, so the picture gets
    // through.
    if (!m_picture.isNull())
        deliverFrame(m_picture);
    return true;
}

void StillFrameSource::stopCamera()
{
    m_started.clear();
}

void StillFrameSource::rotationChanged()
{
    if (!m_picture.isNull())
        deliverFrame(m_picture);
}
