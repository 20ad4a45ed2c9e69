#include "sales_desk/UpdateWiring.h"

#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "maintenance/HttpsTransfer.h"
#include "maintenance/InstallerSignature.h"
#include "maintenance/TKstlDLForm.h"
#include "maintenance/UpdateCheck.h"
#include "maintenance/UpdateList.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QUrl>

namespace {

QString g_signingKeyPath;
bool g_withDialogs = false;
// The silent check's transfer while it runs; it goes with the main window that owns it.
QPointer<HttpsTransfer> g_silent;

class RunningCheck {
public:
    RunningCheck() { g_withDialogs = true; }
    ~RunningCheck() { g_withDialogs = false; }
    RunningCheck(const RunningCheck &) = delete;
    RunningCheck &operator=(const RunningCheck &) = delete;
};

TkstlMainForm *currentMainForm()
{
    if (KestrelForms::current() && KestrelForms::current()->kstlMainForm())
        return KestrelForms::current()->kstlMainForm();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TkstlMainForm *>(window))
            return main;
    return nullptr;
}

HttpsTransfer::Options transferOptions(
    const KestrelSettings *settings, const QString &url, qint64 maxBytes = 0)
{
    HttpsTransfer::Options options;
    options.url = url;
    options.caFile = settings->text(SettingKey::EndpointCAFile).trimmed();
    options.maxBytes = maxBytes;
    return options;
}

QList<UpdateList::Entry> entriesOf(const HttpsTransfer::Result &result)
{
    // Any failure leaves the list empty.
    return result.ok() ? UpdateList::parse(result.body) : QList<UpdateList::Entry>();
}

UpdateCheck::Context contextFor(TkstlProForm &form, bool withDialogs)
{
    UpdateCheck::Context context;
    context.withDialogs = withDialogs;
    context.programVersion = ProgramVersion();
    context.codeUpdateDate = form.settings()->date(SettingKey::CodeUpdate);
    context.mode = form.settings()->dbMode();
    context.noEmbMode = form.NoEmbMode();
    context.signingKeyPath
        = g_signingKeyPath.isEmpty() ? InstallerSignature::installedKeyPath() : g_signingKeyPath;
    if (withDialogs) {
        try {
            context.installerFolder = KestrelDataFolder();
        } catch (const AppError &) {
            // No data folder: the download reports that its file cannot be made.
        }
    }
    return context;
}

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
    QPointer<QWidget> m_previous;
};

bool checkWithDialogs(TkstlProForm &form, const QPointer<TkstlMainForm> &main)
{
    const QPointer<TkstlProForm> settingsWindow(&form);
    KestrelSettings *settings = form.settings();
    const QString page = UpdateList::pageUrl(settings->text(SettingKey::EndpointUpdate));
    QList<UpdateList::Entry> entries;
    if (!page.isEmpty()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        HttpsTransfer transfer;
        entries = entriesOf(transfer.run(transferOptions(settings, page, UpdateList::kMaxPageBytes)));
        QGuiApplication::restoreOverrideCursor();
    }

    TKstlDLForm window(main.data());
    HttpsTransfer *running = nullptr;
    QObject::connect(&window, &TKstlDLForm::abortRequested, &window, [&running] {
        if (running)
            running->abort();
    });

    UpdateCheck::Host host = noticeHost(main);
    host.inform = [&window](const QString &text) {
        MessagesOver over(&window);
        AppMessageDlg(text, MsgKind::Information, MsgButton::OK);
    };
    host.confirm = [&window](const QString &text) {
        MessagesOver over(&window);
        return AppMessageDlg(text, MsgKind::Information, MsgButton::OK | MsgButton::Cancel) == MsgButton::OK;
    };
    host.refreshCodeTables = [settingsWindow] {
        const auto &actions = TkstlProForm::hooks().buttonActions;
        const auto refresh = actions.find(QStringLiteral("Button8"));
        if (settingsWindow && refresh != actions.end() && refresh->second)
            refresh->second(*settingsWindow);
    };
    host.download = [&](const QString &location, const QString &path) {
        using Kind = UpdateCheck::Download::Kind;
        window.showCentred();
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return UpdateCheck::Download { Kind::FileNotCreated, 0 };
        window.startProgress();
        HttpsTransfer transfer;
        QObject::connect(&transfer, &HttpsTransfer::progress, &window, &TKstlDLForm::setProgress);
        running = &transfer;
        // Written on the transfer's thread; this thread leaves the file alone until the end.
        const HttpsTransfer::Result result = transfer.run(transferOptions(settings, location),
            [&file](const char *data, qsizetype size) { return file.write(data, size) == size; });
        running = nullptr;
        const bool flushed = file.flush();
        file.close();
        if (!result.answered || result.aborted || !flushed)
            return UpdateCheck::Download { Kind::Failed, 0 };
        window.setFinished();
        return UpdateCheck::Download { Kind::Answered, result.status };
    };
    host.fetchSignature = [&](const QString &location) -> std::optional<QByteArray> {
        HttpsTransfer transfer;
        running = &transfer;
        const HttpsTransfer::Result result
            = transfer.run(transferOptions(settings, location, InstallerSignature::kMaxSignatureBytes));
        running = nullptr;
        if (!result.ok())
            return std::nullopt;
        return result.body;
    };
    host.startInstaller = [](const QString &path) {
        // The desktop's package installer asks the user to confirm and authorise.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    host.clearDownloadStatus = [&window] { window.clearStatus(); };

    if (!settingsWindow)
        return false;
    UpdateCheck check(contextFor(form, true), std::move(host));
    const bool started = check.run(entries);
    if (started && main)
        main->setQuitFlag(true);
    return started;
}

void silentCheck(TkstlProForm &form, const QPointer<TkstlMainForm> &main)
{
    const QPointer<TkstlProForm> settingsWindow(&form);
    KestrelSettings *settings = form.settings();
    const QString page = UpdateList::pageUrl(settings->text(SettingKey::EndpointUpdate));
    if (page.isEmpty() || !main) {
        UpdateCheck(contextFor(form, false), noticeHost(main)).run({});
        return;
    }
    auto *transfer = new HttpsTransfer(main.data());
    g_silent = transfer;
    QObject::connect(transfer, &HttpsTransfer::finished, transfer, [transfer, settingsWindow, main] {
        const QList<UpdateList::Entry> entries = entriesOf(transfer->result());
        if (settingsWindow)
            UpdateCheck(contextFor(*settingsWindow, false), noticeHost(main)).run(entries);
        g_silent.clear();
        transfer->deleteLater();
    });
    transfer->start(transferOptions(settings, page, UpdateList::kMaxPageBytes));
}

} // namespace

bool ProgramUpdateConfirm(TkstlProForm &form, TkstlMainForm *mainForm, bool withDialogs)
{
    if (g_withDialogs || (!withDialogs && g_silent))
        return false;
    const QPointer<TkstlMainForm> main(mainForm);
    if (!withDialogs) {
        silentCheck(form, main);
        return false;
    }
    // The user's check takes over from a silent one under way: it sets the same notices.
    delete g_silent.data();
    RunningCheck running;
    return checkWithDialogs(form, main);
}

void Label5Click(TkstlProForm &form)
{
    const QPointer<TkstlMainForm> main(currentMainForm());
    ProgramUpdateConfirm(form, main.data(), true);
    if (UpdateInstallerStarted && main)
        main->close();
}

bool UpdateCheckRunning()
{
    return g_withDialogs || g_silent;
}

void SetUpdateSigningKeyPath(const QString &path)
{
    g_signingKeyPath = path;
}

void InstallUpdateCheck()
{
    TkstlProForm::hooks().buttonActions[QStringLiteral("Button5")]
        = [](TkstlProForm &form) { Label5Click(form); };
}
