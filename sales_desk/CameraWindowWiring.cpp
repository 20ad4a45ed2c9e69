#include "sales_desk/CameraWindowWiring.h"

#include "capture/TkstlOCRForm.h"
#include "sales_desk/TkstlMainForm.h"

#include <QPointer>

void BindCameraWindow(TkstlMainForm &mainForm, TkstlOCRForm &cameraWindow)
{
    QPointer<TkstlMainForm> main(&mainForm);
    QPointer<TkstlOCRForm> camera(&cameraWindow);
    CameraWindowHooks hooks;
    hooks.setScanButtonEnabled = [main](bool enabled) {
        if (main)
            main->setScanSpeedButtonEnabled(enabled);
    };
    cameraWindow.bindHooks(std::move(hooks));
    mainForm.hooks().showCameraWindow = [camera] {
        if (camera)
            camera->exec();
    };
}
