/*
 * Ties the background sender and the client certificate actions to the application's windows.
 * InstallTransmission registers the button actions, a step after the settings are read, and the
 * factory that builds the sender. The callbacks given to the sender look the windows up each time
 * they run instead of keeping pointers, so a window that is closed or not yet made leads to a
 * fallback value or no action. The certificate hooks work on one given settings window and watch
 * for its destruction.
 */
#include "transmission/TransmissionWiring.h"

#include "sales_desk/KestrelDatabase.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/WorkerThreadSupervisor.h"
#include "transmission/ClientCertActions.h"
#include "transmission/SendStatusPanel.h"
#include "transmission/TKstlSendDataTh.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSqlDatabase>

namespace {

// Null while no KestrelForms is current, so callers test the result before using it.
TkstlMainForm *mainForm()
{
    return KestrelForms::current() ? KestrelForms::current()->kstlMainForm() : nullptr;
}

TkstlProForm *proForm()
{
    return KestrelForms::current() ? KestrelForms::current()->kstlProForm() : nullptr;
}

// Has to be called on the main thread: the sender runs these callbacks on the thread that made it,
// and they touch widgets.
std::unique_ptr<WorkerThread> makeSender()
{
    SendDataThHost host;
    host.readSettings = [] {
        SendDataSettings s;
        TkstlProForm *form = proForm();
        KestrelSettings *settings = form ? form->settings() : KestrelSettings::instance();
        // One snapshot feeds all the stored values below, so a change made meanwhile cannot mix
        // old and new settings within a cycle.
        const KestrelSettingsValues values = settings->values();
        s.cycle.settingsWindowShown = form && form->isVisible();
        s.cycle.sendPauseChecked = values.flag(SettingKey::SendPause);
        s.cycle.thSendPause = values.flag(SettingKey::ThSendPause);
        s.cycle.mainPc = values.isMainPc();
        s.cycle.testServer = values.sendToTestServer();
        s.cycle.senderId = values.text(SettingKey::SenderId);
        // The false argument keeps Qt from opening the connection; only its database name is
        // wanted here.
        s.localDatabaseName = QSqlDatabase::database(KestrelDatabase::kLocal1, false).databaseName();
        s.parentUser = values.text(SettingKey::ParentDbUser);
        s.parentPassword = values.text(SettingKey::ParentDbPass);
        s.productionUrl = values.text(SettingKey::EndpointProduction);
        s.testUrl = values.text(SettingKey::EndpointTest);
        s.caFile = values.text(SettingKey::EndpointCAFile);
        return s;
    };
    host.checkInternet = [] {
        TkstlMainForm *form = mainForm();
        // Without a main window the answer is offline.
        return form && form->CheckInternetConnect();
    };
    host.showOffline = [](bool offline) {
        if (TkstlMainForm *form = mainForm()) {
            if (QFrame *panel = form->noticePanel(QStringLiteral("OfflinePanel")))
                form->setNoticeVisible(panel, offline);
        }
    };
    host.certFileName = [] {
        TkstlProForm *form = proForm();
        return (form ? form->settings() : KestrelSettings::instance())->text(SettingKey::ClientCert);
    };
    host.panel = []() -> SendStatusPanel * {
        TkstlMainForm *form = mainForm();
        return form ? SendStatusPanelOf(*form) : nullptr;
    };
    host.setTrayIconIndex = [](int index) {
        if (TkstlMainForm *form = mainForm())
            form->setTrayIconIndex(index);
    };
    // The sender starts as it is constructed, so the host must be filled in completely before this
    // line.
    return std::make_unique<TKstlSendDataTh>(std::move(host));
}

} // namespace

// Finds the panel or builds it on first need; null when the form has no TabSheet5 page to hold it.
SendStatusPanel *SendStatusPanelOf(TkstlMainForm &form)
{
    if (auto *panel = form.findChild<SendStatusPanel *>(QStringLiteral("SendStatusPanel")))
        return panel;
    QWidget *page = form.findChild<QWidget *>(QStringLiteral("TabSheet5"));
    if (!page)
        return nullptr;
    auto *panel = new SendStatusPanel(page);
    panel->setFixedWidth(400);
    // Evaluated whenever the panel asks, so a later change of the main PC setting is seen without
    // rebuilding the panel.
    panel->setMainPcCheck([] {
        TkstlProForm *settingsForm = proForm();
        return (settingsForm ? settingsForm->settings() : KestrelSettings::instance())->isMainPc();
    });
    if (!page->layout()) {
        // The page's other content (the send-result grid) keeps the room left of the log.
        auto *layout = new QHBoxLayout(page);
        // The panel is already a child of the page and must be skipped, or it would be added here
        // as a stretching item. With stretch 1 against the panel's fixed 400, a page 1000 wide
        // leaves a single other child about 600, less margins and spacing.
        for (QWidget *child : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child != panel)
                layout->addWidget(child, 1);
        layout->addWidget(panel);
    } else {
        page->layout()->addWidget(panel);
    }
    // A child created under a page that is already visible stays hidden until it is shown
    // explicitly.
    panel->show();
    return panel;
}

ClientCertActions ClientCertActionsFor(TkstlProForm &form)
{
    // Turns null when the window is destroyed. A hook called after that returns an empty path or
    // does nothing, where a captured reference would dangle.
    const QPointer<TkstlProForm> window(&form);
    ClientCertActions::Hooks hooks;
    hooks.window = &form;
    hooks.certPath = [window] { return window ? window->settings()->text(SettingKey::ClientCert) : QString(); };
    hooks.setCertPath = [window](const QString &path) {
        if (window)
            window->settings()->set(SettingKey::ClientCert, path);
    };
    hooks.setDeadline = [window](const QDateTime &deadline) {
        if (window)
            window->ClientCertDeadLineDate = deadline;
    };
    hooks.setDateLabel = [window](const QString &text) {
        if (!window)
            return;
        if (auto *label = window->findChild<QLabel *>(QStringLiteral("ClientCertDateLabel")))
            label->setText(text);
    };
    // Calls the main window's timer handler directly, so the notices need not wait for its next
    // tick.
    hooks.refreshNotices = [] {
        if (TkstlMainForm *form = mainForm())
            form->UpdateTimerTimer();
    };
    return ClientCertActions(std::move(hooks));
}

void InstallTransmission()
{
    SettingsWindowHooks &hooks = TkstlProForm::hooks();
    // The actions object is a temporary made for each click, so it holds no state from one click
    // to the next.
    hooks.buttonActions[QStringLiteral("ClientCertLoadButton")] = [](TkstlProForm &form) {
        ClientCertActionsFor(form).ClientCertLoadButtonClick();
    };
    hooks.buttonActions[QStringLiteral("ClientCertDateUpdateButton")] = [](TkstlProForm &form) {
        ClientCertActionsFor(form).ClientCertDateUpdateButtonClick();
    };
    // The earlier hook is copied before the assignment below overwrites it, then run first. Each
    // further call of InstallTransmission would wrap the chain again and repeat the date update,
    // so one call is enough.
    auto before = hooks.afterRead;
    hooks.afterRead = [before](TkstlProForm &form) {
        if (before)
            before(form);
        ClientCertActionsFor(form).ClientCertDateUpdateButtonClick();
    };
    // Only the function is handed over here; each call of makeSender builds and starts a new
    // sender.
    WorkerThreadSupervisor::setDefaultSenderFactory(&makeSender);
}
