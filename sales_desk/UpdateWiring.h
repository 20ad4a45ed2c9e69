#pragma once

#include "maintenance/HttpsTransfer.h"
#include "maintenance/InstallerOpener.h"
#include "maintenance/UpdateCheck.h"

#include <QPointer>
#include <QString>
#include <functional>

class KestrelSettings;
class TKstlDLForm;
class TkstlMainForm;
class TkstlProForm;

// Connects the update check to Kestrel's windows: the settings window's button "Button5"
// (Label5Click), and the main window's hourly silent check and its "更新" notice button. One check
// runs at a time; the object keeps which one runs and what it needs from the desktop.
class UpdateWiring {
public:
    using Opener = std::function<InstallerOpener::Result(const QString &path)>;

    static UpdateWiring &instance();

    // Without dialogs it returns at once: the list is read in the background and only the notices
    // change when it arrives. With dialogs it waits for the list and the download in a local event
    // loop and asks, downloads, checks and starts the installer; true when it was started
    // (UpdateInstallerStarted and the main window's QuitFlag are then set). A second call while a
    // check runs does nothing.
    bool confirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs);
    bool running() const { return m_withDialogs || m_silent; }

    // The public key installers must be signed with; empty: the one InstallerSignature finds.
    void setSigningKeyPath(const QString &path) { m_signingKeyPath = path; }
    // What hands a verified package on; the desktop's opener unless tests replace it.
    void setOpener(Opener opener);

private:
    UpdateWiring();

    UpdateCheck::Context contextFor(TkstlProForm &form, bool withDialogs) const;
    QList<UpdateList::Entry> readListWaiting(const KestrelSettings &settings, const QString &page);
    void startSilentCheck(TkstlProForm &form, const QPointer<TkstlMainForm> &main);
    bool checkWithDialogs(TkstlProForm &form, const QPointer<TkstlMainForm> &main);
    UpdateCheck::Host dialogHost(
        TKstlDLForm &window, TkstlProForm &form, const QPointer<TkstlMainForm> &main);
    UpdateCheck::Download download(
        TKstlDLForm &window, const KestrelSettings &settings, const QString &location, const QString &path);
    std::optional<QByteArray> fetchSignature(const KestrelSettings &settings, const QString &location);

    QString m_signingKeyPath;
    Opener m_opener;
    bool m_withDialogs = false;
    // The silent check's transfer while it runs; it goes with the main window that owns it.
    QPointer<HttpsTransfer> m_silent;
    // The transfer of the dialog check under way, which the download window's abort stops.
    HttpsTransfer *m_running = nullptr;
};

// Call once at start, before the windows are made: binds "Button5".
void InstallUpdateCheck();
// UpdateWiring::confirm on the one instance.
bool ProgramUpdateConfirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs);
// The button "アップデート確認": the check with dialogs; the main window closes when an installer
// was started.
void Label5Click(TkstlProForm &form);
bool UpdateCheckRunning();
