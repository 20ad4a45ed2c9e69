#pragma once

class TkstlMainForm;
class TkstlOCRForm;

// Connects the camera window to the main window: the camera button's enabling and its click, which
// shows the window modally.
void BindCameraWindow(TkstlMainForm &mainForm, TkstlOCRForm &cameraWindow);
