/*
 * Passes the running camera's pictures to the base class, which filters and keeps them. Queries
 * and starts go through devices(), which asks the module once and keeps the answer, so after a
 * failed load this source has no cameras for good and unavailableText() gives the module's reason.
 */
#include "capture/CameraFrameSource.h"

#include "capture/CameraEngines.h"
#include "capture/CameraModule.h"

#include <QPointer>

CameraFrameSource::CameraFrameSource(CameraModule *module, QObject *parent)
    : FrameSource(parent)
    , m_module(module ? module : &CameraModule::program())
{
}

CameraFrameSource::~CameraFrameSource()
{
    // The base destructor could no longer reach this class's stopCamera().
    stop();
}

CameraDevices *CameraFrameSource::devices() const
{
    if (!m_devicesMade) {
        m_devicesMade = true;
        if (CameraEngines *engines = m_module->engines())
            m_devices = engines->makeDevices();
    }
    return m_devices.get();
}

QStringList CameraFrameSource::cameraNames() const
{
    return devices() ? devices()->names() : QStringList();
}

QString CameraFrameSource::unavailableText() const
{
    return devices() ? QString() : m_module->problem();
}

bool CameraFrameSource::hasSettings() const
{
    return isActive() && devices() && devices()->hasSettings();
}

QWidget *CameraFrameSource::settingsPanel(QWidget *parent)
{
    return isActive() && devices() ? devices()->settingsPanel(parent) : nullptr;
}

bool CameraFrameSource::startCamera(const QString &name)
{
    CameraDevices *cameras = devices();
    if (!cameras)
        return false;
    // Turns null when this source is destroyed, so a late failure report is dropped.
    const QPointer<CameraFrameSource> self(this);
    return cameras->start(
        name, [this](const QImage &frame) { deliverFrame(frame); },
        [self](const QString &text) {
            if (self)
                emit self->errorOccurred(text);
        });
}

void CameraFrameSource::stopCamera()
{
    // Uses the member, not devices(), so that stopping never loads the module.
    if (m_devices)
        m_devices->stop();
}
