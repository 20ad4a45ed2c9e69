#pragma once

#include <QIcon>

// The programs' own icons (SVG in the resources): windows, the notification area and the desktop
// entries use the same pictures.
QIcon KestrelIcon();
// The notification-area icon while the sender sends.
QIcon KestrelSendingIcon();
QIcon PantrixIcon();
// The picture of a settings button.
QIcon GearIcon();
