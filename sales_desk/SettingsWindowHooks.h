#pragma once

#include <QString>
#include <functional>
#include <map>

class QObject;
class QUrl;
class TkstlProForm;

// What the settings window calls in the parts built around it. Each part sets its entries once at
// start-up (tests set their own); an entry not set does nothing.
struct SettingsWindowHooks {
    // Opens the main window's database connections for the checked mode; `sender` is the button
    // that asked (none at start-up), which decides whether success is announced.
    std::function<void(TkstlProForm &, QObject *sender)> openDatabases;
    // After the settings file was read: the certificate's expiry, the Visit Japan Web key set and
    // the send-result grid's layout.
    std::function<void(TkstlProForm &)> afterRead;
    // After the settings file was written: the send-result grid's layout.
    std::function<void(TkstlProForm &)> afterWrite;
    // Each time the window is shown: the code-table and liquor-rate date labels.
    std::function<void(TkstlProForm &)> shown;
    // After each load of the Visit Japan Web key set: the main window's key-error notice, shown while
    // no key file is in use.
    std::function<void(TkstlProForm &, bool keyFileInUse)> keySetNotice;
    // Click actions of the buttons that other parts own, by the button's object name
    // ("BackUpButton", "RestoreButton", "Button6", "Button7", "honbuDataButton", "Button5", "Button8",
    // "Button10", "ClientCertLoadButton", "ClientCertDateUpdateButton").
    std::map<QString, std::function<void(TkstlProForm &)>> buttonActions;
    // Opens a folder or page on the desktop and tells whether that worked; not set: the desktop's
    // own handler (QDesktopServices).
    std::function<bool(const QUrl &)> openUrl;
};
