#pragma once

#include <QString>

class TkstlMainForm;
class TkstlProForm;

// Connects the update check to Kestrel's windows: the settings window's button "Button5"
// (Label5Click), and the main window's hourly silent check and its "更新" notice button. Call once
// at start, before the windows are made.
void InstallUpdateCheck();

// The update check with the settings window's settings, on the main window's notices. Without
// dialogs it returns at once: the list is read in the background and only the notices change when
// it arrives. With dialogs it waits for the list and the download in a local event loop and asks,
// downloads, checks and starts the installer; true when it was started (UpdateInstallerStarted and
// the main window's QuitFlag are then set). One check runs at a time; a second call meanwhile does
// nothing.
bool ProgramUpdateConfirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs);
// The button "アップデート確認": the check with dialogs; the main window closes when an installer
// was started.
void Label5Click(TkstlProForm &form);
bool UpdateCheckRunning();

// The public key installers must be signed with; empty: the one installed beside the program.
void SetUpdateSigningKeyPath(const QString &path);
