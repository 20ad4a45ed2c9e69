#pragma once

class TkstlMainForm;
class TkstlOCRForm;

// Connects the camera window to the main window: the zone reader (silent), the code reader (with its
// messages), the scanner field emptied before each zone, the camera button's enabling and its click,
// which shows the window modally.
void BindCameraWindow(TkstlMainForm &mainForm, TkstlOCRForm &cameraWindow);
