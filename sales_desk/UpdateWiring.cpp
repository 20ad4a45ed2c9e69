/*
 * Reads a list of updates over HTTPS and hands it to UpdateCheck, which reaches the windows
 * through callbacks made here. A silent check starts a background transfer and touches only the
 * notices when it finishes; a check with dialogs waits for the list and can go on to download,
 * fetch a signature and start an installer. Both use the one UpdateWiring object, whose members
 * record what is under way and keep a second check out. Windows can be destroyed during a wait, so
 * the main and settings windows are held by QPointer and tested before later use.
 */
#include "sales_desk/UpdateWiring.h"

#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "maintenance/HttpsTransfer.h"
#include "maintenance/InstallerSignature.h"
#include "maintenance/TKstlDLForm.h"
#include "maintenance/UpdateList.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/WaitCursor.h"

#include <QApplication>
#include <QFile>

namespace {

// Asks KestrelForms first and falls back to searching the top-level widgets, for when no forms
// object is current or it has no main window. Null when neither finds one.
TkstlMainForm *currentMainForm()
{
    if (KestrelForms::current() && KestrelForms::current()->kstlMainForm())
        return KestrelForms::current()->kstlMainForm();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TkstlMainForm *>(window))
            return main;
    return nullptr;
}

// The list and signature requests pass their own byte limit; the package download leaves maxBytes
// at 0.
HttpsTransfer::Options transferOptions(
    const KestrelSettings &settings, const QString &url, qint64 maxBytes = 0)
{
    HttpsTransfer::Options options;
    options.url = url;
    options.caFile = settings.text(SettingKey::EndpointCAFile).trimmed();
    options.maxBytes = maxBytes;
    return options;
}

QList<UpdateList::Entry> entriesOf(const HttpsTransfer::Result &result)
{
    // Any failure leaves the list empty.
    return result.ok() ? UpdateList::parse(result.body) : QList<UpdateList::Entry>();
}

// Fills in only the notice callbacks, which is enough for a check without dialogs; dialogHost
// starts from this host and adds the others. Each callback holds its own QPointer, so it does
// nothing once the main window has gone.
UpdateCheck::Host noticeHost(const QPointer<TkstlMainForm> &main)
{
    UpdateCheck::Host host;
    host.hideNotices = [main] {
        if (main) {
            main->setProgramUpdateNotice(false);
            main->setCodeUpdateNotice(false);
        }
    };
    host.showProgramNotice = [main] {
        if (main)
            main->setProgramUpdateNotice(true);
    };
    host.showCodeNotice = [main](UpdateCheck::CodeNotice notice) {
        if (main)
            main->setCodeUpdateNotice(
                true, UpdateCheck::codeNoticeText(notice), notice == UpdateCheck::CodeNotice::WithButton);
    };
    return host;
}

// Messages go over the download window while it is shown: it stays on top and would hide them.
class MessagesOver {
public:
    // The previous window is stored before it is replaced. When the given window is hidden nothing
    // changes, and the destructor just sets the same window again.
    explicit MessagesOver(QWidget *window)
        : m_previous(MessageDialogMainWindow())
    {
        if (window && window->isVisible())
            SetMessageDialogMainWindow(window);
    }
    ~MessagesOver() { SetMessageDialogMainWindow(m_previous); }
    MessagesOver(const MessagesOver &) = delete;
    MessagesOver &operator=(const MessagesOver &) = delete;

private:
    // Guarded because the previous window could be destroyed while a message is open; null is then
    // restored instead of a dangling pointer.
    QPointer<QWidget> m_previous;
};

// Marks the dialog check as running for its lifetime.
class Running {
public:
    // Keeps a reference, so the flag must outlive this object. The destructor clears it on every
    // way out of the scope, including an early return or an exception.
    explicit Running(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Running() { m_flag = false; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    bool &m_flag;
};

} // namespace

UpdateWiring &UpdateWiring::instance()
{
    static UpdateWiring wiring;
    return wiring;
}

UpdateWiring::UpdateWiring()
{
    setOpener({});
}

void UpdateWiring::setOpener(Opener opener)
{
    // An empty opener selects the default, so m_opener can always be called. The constructor
    // relies on this by passing {}.
    m_opener = opener ? std::move(opener)
                      : Opener([](const QString &path) { return InstallerOpener::open(path); });
}

UpdateCheck::Context UpdateWiring::contextFor(TkstlProForm &form, bool withDialogs) const
{
    UpdateCheck::Context context;
    context.withDialogs = withDialogs;
    context.programVersion = ProgramVersion();
    context.codeUpdateDate = form.settings()->date(SettingKey::CodeUpdate);
    context.mode = form.settings()->dbMode();
    context.noEmbMode = form.NoEmbMode();
    context.signingKeyPath = m_signingKeyPath.isEmpty() ? InstallerSignature::keyPath() : m_signingKeyPath;
    // The silent check leaves the installer folder unset, as its host has no download callback
    // from here.
    if (withDialogs) {
        try {
            context.installerFolder = KestrelDataFolder();
        } catch (const AppError &) {
            // No data folder: the download reports that its file cannot be made.
        }
    }
    return context;
}

QList<UpdateList::Entry> UpdateWiring::readListWaiting(const KestrelSettings &settings, const QString &page)
{
    // Shows the wait cursor until the list is parsed. A failed request gives the same empty list
    // as a page without entries.
    WaitCursor cursor;
    HttpsTransfer transfer;
    return entriesOf(transfer.run(transferOptions(settings, page, UpdateList::kMaxPageBytes)));
}

// Opens the target before sending any request, so a path that cannot be written ends with
// FileNotCreated and no traffic. Truncate discards what an earlier download left under the same
// name.
UpdateCheck::Download UpdateWiring::download(
    TKstlDLForm &window, const KestrelSettings &settings, const QString &location, const QString &path)
{
    using Kind = UpdateCheck::Download::Kind;
    window.showCentred();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return { Kind::FileNotCreated, 0 };
    window.startProgress();
    HttpsTransfer transfer;
    QObject::connect(&transfer, &HttpsTransfer::progress, &window, &TKstlDLForm::setProgress);
    m_running = &transfer;
    // Written on the transfer's thread; this thread leaves the file alone until the end.
    const HttpsTransfer::Result result = transfer.run(transferOptions(settings, location),
        [&file](const char *data, qsizetype size) { return file.write(data, size) == size; });
    // The transfer is a local object, so the pointer must be cleared before it goes out of scope;
    // otherwise a late abort request would reach a destroyed object.
    m_running = nullptr;
    // Buffered bytes may fail to reach the disk only now, for example when it is full. close()
    // returns nothing, so the result is taken from flush() first.
    const bool flushed = file.flush();
    file.close();
    // The HTTP status is not judged here: an answered request with status 404 is returned as
    // Answered with 404, and the caller decides.
    if (!result.answered || result.aborted || !flushed)
        return { Kind::Failed, 0 };
    window.setFinished();
    return { Kind::Answered, result.status };
}

// Any failure gives nullopt, which keeps it apart from an answer with an empty body. Setting
// m_running lets the download window's abort stop this request too.
std::optional<QByteArray> UpdateWiring::fetchSignature(
    const KestrelSettings &settings, const QString &location)
{
    HttpsTransfer transfer;
    m_running = &transfer;
    const HttpsTransfer::Result result
        = transfer.run(transferOptions(settings, location, InstallerSignature::kMaxSignatureBytes));
    m_running = nullptr;
    if (!result.ok())
        return std::nullopt;
    return result.body;
}

// The callbacks hold references to the download window and the settings, so the host must not
// outlive either. The settings window itself is guarded, because refreshCodeTables passes it on to
// another action.
UpdateCheck::Host UpdateWiring::dialogHost(
    TKstlDLForm &window, TkstlProForm &form, const QPointer<TkstlMainForm> &main)
{
    const QPointer<TkstlProForm> settingsWindow(&form);
    const KestrelSettings &settings = *form.settings();
    UpdateCheck::Host host = noticeHost(main);
    host.inform = [&window](const QString &text) {
        MessagesOver over(&window);
        AppMessageDlg(text, MsgKind::Information, MsgButton::OK);
    };
    host.confirm = [&window](const QString &text) {
        MessagesOver over(&window);
        return AppMessageDlg(text, MsgKind::Information, MsgButton::OK | MsgButton::Cancel) == MsgButton::OK;
    };
    // Borrows the action registered for "Button8" when it is called, and does nothing if none is
    // bound or the settings window has gone.
    host.refreshCodeTables = [settingsWindow] {
        const auto &actions = TkstlProForm::hooks().buttonActions;
        const auto refresh = actions.find(QStringLiteral("Button8"));
        if (settingsWindow && refresh != actions.end() && refresh->second)
            refresh->second(*settingsWindow);
    };
    host.download = [this, &window, &settings](const QString &location, const QString &path) {
        return download(window, settings, location, path);
    };
    host.fetchSignature
        = [this, &settings](const QString &location) { return fetchSignature(settings, location); };
    host.startInstaller = [this](const QString &path) {
        const InstallerOpener::Result opened = m_opener(path);
        // Success is reported as an empty string, otherwise the opener's reason is passed on.
        return opened.handed ? QString() : opened.reason;
    };
    host.clearDownloadStatus = [&window] { window.clearStatus(); };
    return host;
}

bool UpdateWiring::checkWithDialogs(TkstlProForm &form, const QPointer<TkstlMainForm> &main)
{
    const QPointer<TkstlProForm> settingsWindow(&form);
    const QString page = UpdateList::pageUrl(form.settings()->text(SettingKey::EndpointUpdate));
    if (page.isEmpty()) {
        // Without an address the check still runs on an empty list, limited to the notices, before
        // the user is told.
        UpdateCheck(contextFor(form, false), noticeHost(main)).run({});
        AppMessageDlg(UpdateCheck::noAddressText(), MsgKind::Information, MsgButton::OK);
        return false;
    }
    const QList<UpdateList::Entry> entries = readListWaiting(*form.settings(), page);
    // The wait may have outlasted the settings window; from here on the code uses form again,
    // which would then be a dangling reference.
    if (!settingsWindow)
        return false;

    TKstlDLForm window(main.data());
    QObject::connect(&window, &TKstlDLForm::abortRequested, &window, [this] {
        if (m_running)
            m_running->abort();
    });
    // Declared after the download window so that it is destroyed first: its callbacks refer to
    // that window.
    UpdateCheck check(contextFor(form, true), dialogHost(window, form, main));
    const bool started = check.run(entries);
    if (started && main)
        main->setQuitFlag(true);
    return started;
}

void UpdateWiring::startSilentCheck(TkstlProForm &form, const QPointer<TkstlMainForm> &main)
{
    const QPointer<TkstlProForm> settingsWindow(&form);
    const QString page = UpdateList::pageUrl(form.settings()->text(SettingKey::EndpointUpdate));
    if (page.isEmpty() || !main) {
        UpdateCheck(contextFor(form, false), noticeHost(main)).run({});
        return;
    }
    // Owned by the main window, so destroying that window also ends the transfer and m_silent
    // becomes null.
    auto *transfer = new HttpsTransfer(main.data());
    m_silent = transfer;
    QObject::connect(transfer, &HttpsTransfer::finished, transfer, [this, transfer, settingsWindow, main] {
        const QList<UpdateList::Entry> entries = entriesOf(transfer->result());
        if (settingsWindow)
            UpdateCheck(contextFor(*settingsWindow, false), noticeHost(main)).run(entries);
        // Cleared by hand because deleteLater() keeps the object alive until the event loop runs
        // again, and running() would report a check until then.
        m_silent.clear();
        transfer->deleteLater();
    });
    transfer->start(transferOptions(*form.settings(), page, UpdateList::kMaxPageBytes));
}

// A check with dialogs blocks every other call, while a silent one blocks only another silent one.
// With m_silent set, a silent call returns false at once, but a call with dialogs deletes that
// transfer and goes on.
bool UpdateWiring::confirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs)
{
    if (m_withDialogs || (!withDialogs && m_silent))
        return false;
    const QPointer<TkstlMainForm> main(mainForm);
    if (!withDialogs) {
        startSilentCheck(form, main);
        return false;
    }
    // The user's check takes over from a silent one under way: it sets the same notices.
    delete m_silent.data();
    // Stays set until the return, because events handled during the waits can call confirm again
    // before this call ends.
    Running running(m_withDialogs);
    return checkWithDialogs(form, main);
}

bool ProgramUpdateConfirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs)
{
    return UpdateWiring::instance().confirm(form, mainForm, withDialogs);
}

void Label5Click(TkstlProForm &form)
{
    // Found before the check and guarded, since the window may be gone by the time the check
    // returns.
    const QPointer<TkstlMainForm> main(currentMainForm());
    ProgramUpdateConfirm(form, main.data(), true);
    if (UpdateInstallerStarted && main)
        main->close();
}

bool UpdateCheckRunning()
{
    return UpdateWiring::instance().running();
}

void InstallUpdateCheck()
{
    // Assigning replaces an action already bound to this name.
    TkstlProForm::hooks().buttonActions[QStringLiteral("Button5")]
        = [](TkstlProForm &form) { Label5Click(form); };
}
