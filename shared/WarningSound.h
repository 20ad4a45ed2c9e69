#pragma once

// The two system sounds of the sales desk: the warning of a refused or unknown code or a failed
// read (MB_ICONEXCLAMATION), and the sound of a successful scan (MB_ICONASTERISK). They come from
// the desktop's sound theme ("dialog-warning", "dialog-information"), so a clerk tells them apart;
// without a sound service the plain beep stands in. Tests read how often each kind sounded.
enum class SoundKind { Exclamation, Asterisk };

void WarningBeep(SoundKind kind = SoundKind::Exclamation);
int WarningBeepCount(SoundKind kind = SoundKind::Exclamation);
// Both counts back to 0.
void ResetWarningBeepCount();
