#pragma once

#include "maintenance/CodeTableRefresh.h"

class TkstlProForm;

// Connects the code-table refresh and the date labels to Kestrel's windows: the settings window's
// button "Button8" (also pressed by the notice strip's code-update button) and the labels read each
// time the settings window is shown and at the hourly notice refresh. Call once at start, before
// the windows are made.
void InstallCodeTables();

// The refresh on the given settings window, with the master account of its settings: asks, copies,
// dates the codes, tells the user, reopens the databases and refreshes the notices.
CodeTableRefresh::Outcome RefreshCodeTables(TkstlProForm &form);
// Rereads CodeUpdateDate from the local database and fills the window's two date labels.
void ShowCodeDates(TkstlProForm &form);
