#pragma once

#include <QList>
#include <QUrl>

// Files the program asks the desktop to open (QDesktopServices::openUrl with a file address) are
// noted here instead of reaching a viewer: a test run never starts a program on the desktop.
// The test main installs the guard; a test that sets a handler of its own calls it again after.
void GuardOpenedFiles();
// The file addresses opened since the last call, oldest first.
QList<QUrl> TakeOpenedFiles();
