#pragma once

#include "capture/FrameReaders.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// The PC's cameras as the camera module sees them (Qt Multimedia): one camera runs at a time.
class CameraDevices {
public:
    virtual ~CameraDevices() = default;
    // The friendly names, in the system's order, as found at the first call.
    virtual QStringList names() = 0;
    // Starts the named camera; false when it cannot be started. `frame` may be called from the
    // pipeline's thread, `failed` on the owner's thread for a camera that fails later.
    virtual bool start(const QString &name, std::function<void(const QImage &)> frame,
        std::function<void(const QString &)> failed)
        = 0;
    virtual void stop() = 0;
    // The running camera's settings (focus, exposure, white balance) as a panel whose changes apply
    // at once; null when it offers none or none runs. `parent` owns it.
    virtual QWidget *settingsPanel(QWidget *parent) = 0;
    virtual bool hasSettings() const = 0;
};

// What the camera module gives the program: Tesseract and ZBar behind FrameReaders, and the cameras.
class CameraEngines {
public:
    virtual std::unique_ptr<FrameReaders> makeReaders() = 0;
    virtual std::unique_ptr<CameraDevices> makeDevices() = 0;

protected:
    ~CameraEngines() = default; // the module's own, for the life of the process
};

// The module's one exported function, returning its engines.
using CameraEnginesEntry = CameraEngines *(*)();
inline constexpr const char *kCameraEnginesEntry = "kestrelCameraEngines";
