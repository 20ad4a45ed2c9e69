/*
 * Lists the cameras Qt Multimedia reports and runs a capture session on a chosen one, handing its
 * pictures to a callback as QImage. start() looks the name up in the cached device list, builds
 * camera, session and sink as children of this object, and keeps them in three pointers that
 * stop() clears. Call stop() before starting again, since start() overwrites those pointers. The
 * settings panel works on the running camera, so it is available only while a session is held and
 * some kind of mode offers a choice.
 */
#include "capture/engines/QtCameraDevices.h"

#include <QCamera>
#include <QComboBox>
#include <QFormLayout>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

// Pairs of a Qt mode and its text for the user, in the order the combo box shows them.
template <typename Mode> using ModeList = std::vector<std::pair<Mode, QString>>;

const ModeList<QCamera::FocusMode> &focusModes()
{
    static const ModeList<QCamera::FocusMode> modes { { QCamera::FocusModeAuto, QStringLiteral("自動") },
        { QCamera::FocusModeAutoNear, QStringLiteral("自動（近距離）") },
        { QCamera::FocusModeAutoFar, QStringLiteral("自動（遠距離）") },
        { QCamera::FocusModeHyperfocal, QStringLiteral("パンフォーカス") },
        { QCamera::FocusModeInfinity, QStringLiteral("無限遠") },
        { QCamera::FocusModeManual, QStringLiteral("手動") } };
    return modes;
}

// A mode left out of this list is not offered, even when the camera supports it.
const ModeList<QCamera::ExposureMode> &exposureModes()
{
    static const ModeList<QCamera::ExposureMode> modes { { QCamera::ExposureAuto, QStringLiteral("自動") },
        { QCamera::ExposureManual, QStringLiteral("手動") },
        { QCamera::ExposureBarcode, QStringLiteral("バーコード") },
        { QCamera::ExposureNight, QStringLiteral("夜間") },
        { QCamera::ExposureAction, QStringLiteral("動き") } };
    return modes;
}

const ModeList<QCamera::WhiteBalanceMode> &whiteBalanceModes()
{
    static const ModeList<QCamera::WhiteBalanceMode> modes {
        { QCamera::WhiteBalanceAuto, QStringLiteral("自動") },
        { QCamera::WhiteBalanceSunlight, QStringLiteral("太陽光") },
        { QCamera::WhiteBalanceCloudy, QStringLiteral("曇り") },
        { QCamera::WhiteBalanceTungsten, QStringLiteral("電球") },
        { QCamera::WhiteBalanceFluorescent, QStringLiteral("蛍光灯") },
    };
    return modes;
}

template <typename Mode, typename Supported>
int supportedCount(const ModeList<Mode> &modes, Supported supported)
{
    int count = 0;
    for (const auto &mode : modes)
        count += supported(mode.first) ? 1 : 0;
    return count;
}

template <typename Mode, typename Supported, typename Current, typename Apply>
void addModeRow(QFormLayout &form, const QString &label, const char *name, const ModeList<Mode> &modes,
    Supported supported, Current current, Apply apply)
{
    // With one supported mode or none there is nothing to choose, so no row is made. A camera with
    // only automatic and manual focus counts 2 and gets a box of two items.
    if (supportedCount(modes, supported) < 2)
        return;
    auto *box = new QComboBox(form.parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    for (const auto &mode : modes)
        if (supported(mode.first))
            box->addItem(mode.second, int(mode.first));
    // Unsupported modes are skipped, so a place in the box is not a place in the list; the mode's
    // number, stored as item data, finds the entry. A current mode outside the list gives -1 and
    // leaves nothing selected.
    box->setCurrentIndex(box->findData(int(current())));
    // The signal activated comes only from the user's choice, so filling the box does not touch
    // the camera.
    QObject::connect(
        box, &QComboBox::activated, box, [box, apply] { apply(Mode(box->currentData().toInt())); });
    form.addRow(label, box);
}

} // namespace

QtCameraDevices::QtCameraDevices() = default;

QtCameraDevices::~QtCameraDevices()
{
    // Cuts the callbacks while this object is still whole; the parts are its children, so the
    // QObject destructor then deletes them without waiting for the event loop.
    stop();
}

const QList<QCameraDevice> &QtCameraDevices::devices()
{
    // The optional tells "not asked yet" from "no cameras": an empty list is kept too and not
    // asked for again.
    if (!m_devices)
        m_devices = QMediaDevices::videoInputs();
    return *m_devices;
}

QStringList QtCameraDevices::names()
{
    QStringList names;
    for (const QCameraDevice &device : devices())
        names.append(device.description());
    return names;
}

bool QtCameraDevices::start(const QString &name, std::function<void(const QImage &)> frame,
    std::function<void(const QString &)> failed)
{
    const QList<QCameraDevice> &all = devices();
    // Of two cameras with the same description, the first in the list is taken.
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
        m_sink, &QVideoSink::videoFrameChanged, this,
        // Each session's own copy: a frame still on its way from a stopped one meets no later start.
        [frame = std::move(frame)](const QVideoFrame &videoFrame) {
            if (videoFrame.isValid() && frame)
                frame(videoFrame.toImage());
        },
        Qt::DirectConnection);
    // Connected before the camera starts, so that an error raised during the start is reported as
    // well.
    connect(m_camera, &QCamera::errorOccurred, this,
        [failed = std::move(failed)](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError && failed)
                failed(text);
        });
    m_camera->start();
    // Tells only of errors known by now; later ones arrive through the failed callback. After a
    // false here the parts stay in place until stop(), while an unknown name returns false before
    // anything is built.
    return m_camera->error() == QCamera::NoError;
}

void QtCameraDevices::stop()
{
    if (m_camera) {
        // Disconnected before stopping, so that nothing the camera signals while it shuts down
        // reaches the caller as a failure.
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
    // Cleared at once, though the objects live until the event loop deletes them: a second stop()
    // does nothing and hasSettings() is false from here on.
    m_session = nullptr;
    m_camera = nullptr;
    m_sink = nullptr;
}

bool QtCameraDevices::hasSettings() const
{
    const QCamera *camera = m_camera;
    if (!camera)
        return false;
    // The same limit as in addModeRow(): more than one supported mode of a kind means one row, so
    // a panel that gets built has at least one.
    return supportedCount(focusModes(), [camera](auto m) { return camera->isFocusModeSupported(m); }) > 1
        || supportedCount(exposureModes(), [camera](auto m) { return camera->isExposureModeSupported(m); })
        > 1
        || supportedCount(
               whiteBalanceModes(), [camera](auto m) { return camera->isWhiteBalanceModeSupported(m); })
        > 1;
}

QWidget *QtCameraDevices::settingsPanel(QWidget *parent)
{
    if (!hasSettings())
        return nullptr;
    auto *panel = new QWidget(parent);
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    // The rows keep this pointer, not the member: a panel belongs to the camera it was built for
    // and must be gone before that camera is deleted.
    QCamera *c = m_camera;
    addModeRow(
        *form, QStringLiteral("フォーカス"), "FocusModeBox", focusModes(),
        [c](auto m) { return c->isFocusModeSupported(m); }, [c] { return c->focusMode(); },
        [c](QCamera::FocusMode m) { c->setFocusMode(m); });
    addModeRow(
        *form, QStringLiteral("露出"), "ExposureModeBox", exposureModes(),
        [c](auto m) { return c->isExposureModeSupported(m); }, [c] { return c->exposureMode(); },
        [c](QCamera::ExposureMode m) { c->setExposureMode(m); });
    addModeRow(
        *form, QStringLiteral("ホワイトバランス"), "WhiteBalanceModeBox", whiteBalanceModes(),
        [c](auto m) { return c->isWhiteBalanceModeSupported(m); }, [c] { return c->whiteBalanceMode(); },
        [c](QCamera::WhiteBalanceMode m) { c->setWhiteBalanceMode(m); });
    return panel;
}
