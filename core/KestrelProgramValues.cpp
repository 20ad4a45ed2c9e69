/*
 * Supplies the program-wide values of the sales desk: the screen resolution, the installer flag,
 * the locale, the version with its caption, and the page control's size.
 */
#include "core/KestrelProgramValues.h"

#include <cmath>

std::atomic<int> CurrentDPI { 96 };
std::atomic<bool> UpdateInstallerStarted { false };

QLocale JaFormatSettings()
{
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

QString ProgramVersion()
{
#ifdef KESTREL_VERSION
    return QStringLiteral(KESTREL_VERSION);
#else
    return QString();
#endif
}

QString MainWindowCaption(const QString &version)
{
    if (version.isEmpty())
        return QStringLiteral("Kestrel build:-.-.-.-");
    return QStringLiteral("Kestrel  build:") + version;
}

QSize PageControlSizeForDpi(const QSize &window, int dpi)
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto scaled = [dpi](int pixels) { return int(std::nearbyint(pixels * double(dpi) / 96.0)); };
    // At 144 dpi the width loses 48 pixels, and the height 196, because 196.5 rounds to the even
    // neighbour.
    return QSize(window.width() - scaled(32), window.height() - scaled(131));
}
