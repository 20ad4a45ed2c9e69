#pragma once

#include "shared/Theme.h"

#include <QCoreApplication>
#include <QTimer>

// A theme switch as the running program meets it: from inside the event loop (Qt hands a new
// palette on to existing widgets only while the application runs).
inline void SwitchThemeWhileRunning(bool dark)
{
    QTimer::singleShot(0, qApp, [dark] {
        ApplyThemeMode(dark, kDarkStyleWin11, kLightStyle);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}
