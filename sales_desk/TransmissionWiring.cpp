/*
 * Joins the sender thread and the certificate actions to the application's windows by filling
 * their hosts and hooks with callbacks. InstallTransmission registers the button actions, the step
 * after a settings read and the sender factory, which builds a sender through makeSender when it
 * is called. Callbacks that need a window find it, or test a guarded pointer to it, when they run,
 * so a missing window leads to a fallback value or to nothing being done.
 */
#include "sales_desk/TransmissionWiring.h"

#include "core/KestrelDatabase.h"
#include "sales_desk/HeadquartersCopyWiring.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/WorkerThreadSupervisor.h"
#include "transmission/ClientCertActions.h"
#include "transmission/SendResultPage.h"
#include "transmission/SendStatusPanel.h"
#include "transmission/TKstlSendDataTh.h"

#include "shared/AppMessageDlg.h"

#include <QPointer>
#include <QSqlDatabase>

namespace {

// The callbacks capture no form and look it up on each call, so a sender can be made while a
// window does not exist yet and keeps no pointer to one that has gone.
std::unique_ptr<WorkerThread> makeSender()
{
    SendDataThHost host;
    host.readSettings = [] {
        TkstlProForm *form = KestrelForms::currentForm(&KestrelForms::kstlProForm);
        KestrelSettings *settings = form ? form->settings() : KestrelSettings::instance();
        // The second argument is true only while the settings window exists and is visible.
        // Passing false to database() gets the connection without opening it, as only its database
        // name is needed here.
        return SendDataSettings::from(settings->values().senderSettings(), form && form->isVisible(),
            QSqlDatabase::database(KestrelDatabase::kLocal1, false).databaseName());
    };
    host.checkInternet = [] {
        TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm);
        // No main window gives the same answer as no connection.
        return form && form->CheckInternetConnect();
    };
    host.showOffline = [](bool offline) {
        if (TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm))
            form->showOfflineNotice(offline);
    };
    host.certFileName = [] {
        TkstlProForm *form = KestrelForms::currentForm(&KestrelForms::kstlProForm);
        return (form ? form->settings() : KestrelSettings::instance())->text(SettingKey::ClientCert);
    };
    BindSendStatusPanel(host, []() -> SendStatusPanel * {
        TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm);
        return form ? form->sendStatusPanel() : nullptr;
    });
    host.refreshResultList = [] {
        if (TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm))
            form->sendResultPage()->RefreshBitBtnClick();
    };
    host.warn = [](const QString &text) { AppMessageDlg(text, MsgKind::Warning, MsgButton::OK); };
    host.setTrayIconIndex = [](int index) {
        if (TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm))
            form->setTrayIconIndex(index);
    };
    return std::make_unique<TKstlSendDataTh>(std::move(host));
}

} // namespace

ClientCertActions ClientCertActionsFor(TkstlProForm &form)
{
    // The pointer turns null when the settings window is destroyed. The callbacks that capture it
    // then skip their work, and certPath returns an empty string.
    const QPointer<TkstlProForm> window(&form);
    ClientCertActions::Hooks hooks;
    hooks.window = &form;
    hooks.certPath
        = [window] { return window ? window->settings()->text(SettingKey::ClientCert) : QString(); };
    hooks.setCertPath = [window](const QString &path) {
        if (window)
            window->settings()->set(SettingKey::ClientCert, path);
    };
    hooks.setDeadline = [window](const QDateTime &deadline) {
        if (window)
            window->ClientCertDeadLineDate = deadline;
    };
    hooks.setDateLabel = [window](const QString &text) {
        if (window)
            window->setClientCertDateText(text);
    };
    hooks.refreshNotices = [] {
        if (TkstlMainForm *form = KestrelForms::currentForm(&KestrelForms::kstlMainForm))
            form->UpdateTimerTimer();
    };
    return ClientCertActions(std::move(hooks));
}

void InstallTransmission()
{
    SettingsWindowHooks &hooks = TkstlProForm::hooks();
    hooks.buttonActions[QStringLiteral("ClientCertLoadButton")]
        = [](TkstlProForm &form) { ClientCertActionsFor(form).ClientCertLoadButtonClick(); };
    hooks.buttonActions[QStringLiteral("ClientCertDateUpdateButton")]
        = [](TkstlProForm &form) { ClientCertActionsFor(form).ClientCertDateUpdateButtonClick(); };
    // Keeps the step already registered and runs it first, so installing this one does not drop
    // it. Each further call of InstallTransmission would wrap the last step again: after two calls
    // the date update would run twice per read.
    auto before = hooks.afterRead;
    hooks.afterRead = [before](TkstlProForm &form) {
        if (before)
            before(form);
        ClientCertActionsFor(form).ClientCertDateUpdateButtonClick();
    };
    WorkerThreadSupervisor::setDefaultSenderFactory(&makeSender);
    InstallHeadquartersCopy();
}
