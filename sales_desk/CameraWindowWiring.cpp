/*
 * Links the camera window and the main window by storing callbacks in each that lead to the other.
 * The callbacks hold guarded pointers, so once a window is destroyed they do nothing, or answer
 * false for a reading.
 */
#include "sales_desk/CameraWindowWiring.h"

#include "capture/TkstlOCRForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"

#include <QPointer>

void BindCameraWindow(TkstlMainForm &mainForm, TkstlOCRForm &cameraWindow)
{
    QPointer<TkstlMainForm> main(&mainForm);
    QPointer<TkstlOCRForm> camera(&cameraWindow);
    CameraWindowHooks hooks;
    hooks.readPassportMRZ
        = [main](const QString &zone) { return main && main->ReadPassportMRZ(zone, false); };
    hooks.readVisitJapanQR
        = [main](const QString &code) { return main && main->ReadVisitJapanQR(code, true); };
    hooks.clearScannerField = [main] {
        if (main)
            main->visitorPages().clearScannerField();
    };
    hooks.setScanButtonEnabled = [main](bool enabled) {
        if (main)
            main->setScanSpeedButtonEnabled(enabled);
    };
    // The hooks are moved away here, so every one must be set before this line.
    cameraWindow.bindHooks(std::move(hooks));
    mainForm.hooks().showCameraWindow = [camera] {
        if (camera)
            camera->showModally();
    };
}
