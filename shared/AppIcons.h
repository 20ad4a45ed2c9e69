#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The programs' own icons: windows, the notification area and the desktop entries use the same
// pictures, drawn in SVG (":/icons/<name>.svg"); the first three are PNGs drawn from them.
QIcon KestrelIcon();
// The notification-area icon while the sender sends.
QIcon KestrelSendingIcon();
QIcon PantrixIcon();
// The picture of a settings button.
QIcon GearIcon();

// A PNG of the programs' resources, read by Qt's own PNG reader. An image read by its file's content
// first asks every image plugin whether it reads it, which loads them all (the SVG support among
// them): a start reading only PNGs need not wait for that. Null when it cannot be read.
QPixmap ResourcePng(const QString &path);
