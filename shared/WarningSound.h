#pragma once

// The warning sound of a refused or unknown code (QApplication::beep). Tests read how often it
// sounded.
void WarningBeep();
int WarningBeepCount();
void ResetWarningBeepCount();
