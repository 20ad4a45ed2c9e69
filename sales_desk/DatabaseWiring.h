#pragma once

class QObject;
class TkstlMainForm;
class TkstlProForm;

// Connects the settings window's database switch to the main window's connections. Call once at
// start, before the windows are made.
void InstallDatabaseWiring();

// Opens the main window's three connections for the settings window's mode, shows the result once
// and sets both windows for the mode. Success is announced only when the visible settings window
// asked by a button other than the backup, rebuild and code-refresh ones.
void OpenDatabases(TkstlProForm &form, QObject *sender, TkstlMainForm &mainForm);
