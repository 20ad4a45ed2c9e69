#pragma once

#include "capture/TVideoRotateFilter.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>

class QWidget;

// Where the camera window's pictures come from: a list of cameras by their friendly names, one of them
// started at a time, each frame through a rotate filter made for that start, and a copy of the latest.

class FrameSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The friendly names of the cameras, in the system's order, as found when the source was made.
    virtual QStringList cameraNames() const = 0;
    // Starts the named camera with a new rotate filter; false when it cannot be started. A camera that
    // fails later reports errorOccurred().
    bool start(const QString &name);
    void stop();
    bool isActive() const { return m_active; }

    // The filter of the running camera; null while none runs.
    TVideoRotateFilter *rotateFilter() const { return m_filter.get(); }
    // Why no camera can be used at all (the clerk is told when the camera is asked for); empty when
    // cameras can be used, also when the PC has none.
    virtual QString unavailableText() const { return {}; }
    // Whether the running camera offers settings, and a panel of them (owned by `parent`; null when
    // it has none).
    virtual bool hasSettings() const { return false; }
    virtual QWidget *settingsPanel(QWidget *) { return nullptr; }
    // Sets the running filter's rotation (RotateResult::E_UNEXPECTED while none runs).
    std::uint32_t setRotation(TRotationType rotation);
    // A copy of the latest frame as filtered; null before the first.
    QImage latestFrame() const;

    static inline const QString kFilterName = QStringLiteral("kstl VideoRotate Filter");

signals:
    void frameChanged();
    void errorOccurred(const QString &text);

protected:
    virtual bool startCamera(const QString &name) = 0;
    virtual void stopCamera() = 0;
    // The rotation changed: a source that delivers no more frames by itself gives its last one again.
    virtual void rotationChanged() { }
    // Called for every frame, from whichever thread delivers it.
    void deliverFrame(const QImage &frame);

private:
    std::shared_ptr<TVideoRotateFilter> m_filter;
    mutable QMutex m_frameLock;
    QImage m_latest;
    bool m_active = false;
};

// A source that shows pictures given to it instead of a camera (tests, and looking at the window).
class StillFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit StillFrameSource(QStringList names, QObject *parent = nullptr);

    QStringList cameraNames() const override
    {
        ++m_namesAsked;
        return m_names;
    }
    int namesAsked() const { return m_namesAsked; }
    // The picture every started camera shows; given again to a running one at once.
    void setPicture(const QImage &picture);
    // A camera that refuses to start, as one in use by another program does.
    void setBusy(const QString &name) { m_busy = name; }
    QString startedName() const { return m_started; }

protected:
    bool startCamera(const QString &name) override;
    void stopCamera() override;
    void rotationChanged() override;

private:
    QStringList m_names;
    QImage m_picture;
    QString m_busy;
    QString m_started;
    mutable int m_namesAsked = 0;
};
