#pragma once

class TkstlProForm;

// Connects the headquarters copy to Kestrel's windows: the copy thread that the main window makes,
// watches and stops (after the sender), and the settings window's button "honbuDataButton" that
// rebuilds the local purchase records from headquarters. Call once at start.
void InstallHeadquartersCopy();

// TkstlProForm.honbuDataButtonClick: asks, reconnects, rebuilds on a worker thread with a progress
// dialog over the settings window, and tells the outcome.
void honbuDataButtonClick(TkstlProForm &form);
