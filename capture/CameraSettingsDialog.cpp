#include "capture/CameraSettingsDialog.h"

#include "shared/WindowFrame.h"

#include <QCamera>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace {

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
    if (supportedCount(modes, supported) < 2)
        return;
    auto *box = new QComboBox(form.parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    for (const auto &mode : modes)
        if (supported(mode.first))
            box->addItem(mode.second, int(mode.first));
    box->setCurrentIndex(box->findData(int(current())));
    QObject::connect(
        box, &QComboBox::activated, box, [box, apply] { apply(Mode(box->currentData().toInt())); });
    form.addRow(label, box);
}

} // namespace

bool CameraSettingsDialog::hasSettings(const QCamera *camera)
{
    if (!camera)
        return false;
    return supportedCount(focusModes(), [camera](auto m) { return camera->isFocusModeSupported(m); }) > 1
        || supportedCount(exposureModes(), [camera](auto m) { return camera->isExposureModeSupported(m); })
        > 1
        || supportedCount(
               whiteBalanceModes(), [camera](auto m) { return camera->isWhiteBalanceModeSupported(m); })
        > 1;
}

CameraSettingsDialog::CameraSettingsDialog(QCamera &camera, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraSettingsDialog"));
    UseDialogFrame(*this);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    QCamera *c = &camera;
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
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
