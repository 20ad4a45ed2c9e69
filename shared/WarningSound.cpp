#include "shared/WarningSound.h"

#include <QApplication>
#include <atomic>

namespace {
std::atomic<int> g_beeps { 0 };
}

void WarningBeep()
{
    ++g_beeps;
    QApplication::beep();
}

int WarningBeepCount()
{
    return g_beeps;
}

void ResetWarningBeepCount()
{
    g_beeps = 0;
}
