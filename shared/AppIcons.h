#pragma once

#include <QIcon>

// The programs' own icons: windows, the notification area and the desktop entries use the same
// pictures, drawn in SVG (":/icons/<name>.svg"); the first three are PNGs drawn from them.
QIcon KestrelIcon();
// The notification-area icon while the sender sends.
QIcon KestrelSendingIcon();
QIcon PantrixIcon();
// The picture of a settings button.
QIcon GearIcon();
