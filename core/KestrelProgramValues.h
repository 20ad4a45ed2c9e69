#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <atomic>

// Program-wide values of the sales desk, set by the main window.

// Date and number formats of the sales desk: Japanese, whatever the system's locale.
QLocale JaFormatSettings();
// The program's version ("2.0.1"), empty when the build has none.
QString ProgramVersion();
// Pixels per inch of the main window's screen, replaced when the window moves to another screen.
extern std::atomic<int> CurrentDPI;
// Set by the update check once it has started a downloaded installer; the program then quits.
extern std::atomic<bool> UpdateInstallerStarted;

// The main window's caption for a version: "Kestrel  build:" and the version, or
// "Kestrel build:-.-.-.-" when there is none.
QString MainWindowCaption(const QString &version);
// The page control's size in a window after a change to the given pixels per inch
// (rounded to nearest, halves to even).
QSize PageControlSizeForDpi(const QSize &window, int dpi);
