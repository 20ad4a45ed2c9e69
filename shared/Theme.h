#pragma once

#include <QString>
#include <optional>

// The style names the programs choose from.
inline const QString kDarkStyleWin10 = QStringLiteral("Windows10 Dark");
inline const QString kDarkStyleWin11 = QStringLiteral("Windows11 Modern Dark");
inline const QString kLightStyle = QStringLiteral("Windows");

// The desktop portal's "color-scheme" (0 no preference, 1 dark, 2 light), or none without a portal.
std::optional<unsigned> ReadPortalColorScheme();
// True only when the desktop asks applications for dark; anything else, or no answer, is light.
bool IsDarkColorScheme(std::optional<unsigned> colorScheme);
bool IsSystemDarkMode();

// Makes the named style the program's style (Fusion with a dark or a light palette). A name that is
// not one of ours leaves the current style; returns whether it switched. Never raises.
bool ApplyThemeMode(bool dark, const QString &darkStyleName, const QString &lightStyleName);
bool ApplyThemeForSystemMode(const QString &darkStyleName, const QString &lightStyleName);
// The style name applied last, empty before the first.
QString CurrentThemeName();
