#pragma once

class TkstlProForm;
class ClientCertActions;

// Connects the transmission parts to Kestrel's windows: the certificate page's two buttons and the
// expiry read after the settings file, and the sender thread that the main window makes, watches
// and stops. Call once at start, before the windows are made.
void InstallTransmission();

// The certificate page's actions on the given settings window.
ClientCertActions ClientCertActionsFor(TkstlProForm &form);
