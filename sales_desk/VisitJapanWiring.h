#pragma once

// Connects the Visit Japan Web key set to Kestrel's windows: the load after the settings file is read
// (in the background: the start does not wait for a download), the settings window's Button10 and the
// main window's key-error notice. Call once at start, before the windows are made.
void InstallVisitJapanKeys();
