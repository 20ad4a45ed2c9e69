/*
 * Runs the main window's reconnect when the settings window asks for it. The sender decides
 * whether success is announced, connectAll returns a plan and an outcome, and the plan is applied
 * to both windows before any message is shown. The working area stays hidden until a connection
 * has succeeded.
 */
#include "sales_desk/DatabaseWiring.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppMessageDlg.h"

#include <QPointer>

namespace {

bool announces(const TkstlProForm &form, const QObject *sender)
{
    // Start-up passes no sender; the reconnects of backup, rebuild and code refresh tell only failures.
    if (!sender || !form.isVisible())
        return false;
    const QString name = sender->objectName();
    return name != QLatin1String("BackUpButton") && name != QLatin1String("honbuDataButton")
        && name != QLatin1String("Button8");
}

void applyMode(TkstlProForm &form, TkstlMainForm &mainForm, const ConnectionPlan &plan)
{
    // The server folder is written back only in OtherPc mode and only when it differs from the
    // stored one.
    if (plan.mode == DbMode::OtherPc
        && form.settings()->text(SettingKey::RegistServerDBName) != plan.serverFolder)
        form.settings()->set(SettingKey::RegistServerDBName, plan.serverFolder);
    mainForm.setWindowTitle(MainWindowCaption(ProgramVersion()) + plan.captionSuffix);
    mainForm.setSendControlsEnabled(plan.sendEnabled, plan.sendLogEnabled);
}

} // namespace

void OpenDatabases(TkstlProForm &form, QObject *sender, TkstlMainForm &mainForm)
{
    const bool announce = announces(form, sender);
    // Hidden before connecting, so a failed attempt, which returns early below, leaves no working
    // area over closed databases.
    mainForm.setWorkingAreaVisible(false);
    mainForm.setShopName(form.settings()->text(SettingKey::ShopName));

    const ConnectOutcome outcome = mainForm.database().connectAll(form.connectionSettings(), announce);
    if (outcome.plan.appliesToWindow)
        applyMode(form, mainForm, outcome.plan);
    // Shown before the connected check, because a failure has its message here as well.
    if (!outcome.message.isEmpty())
        AppMessageDlg(
            outcome.message, outcome.warning ? MsgKind::Warning : MsgKind::Information, MsgButton::OK);
    if (!outcome.connected)
        return;

    if (announce)
        mainForm.UpdateTimerTimer();
    mainForm.setNoteListEnabled(outcome.noteListEnabled);
    mainForm.setWorkingAreaVisible(true);
    // A reconnect from a button rebuilds the pages at once. Only a start-up call, with no sender
    // and no picture yet, puts this off.
    if (sender || mainForm.firstPictureShown()) {
        mainForm.ResetMainFormButton();
        return;
    }
    // At start the goods-button pages (on a page of their own, not the first) are built just after
    // the main window's first picture.
    mainForm.afterFirstPaint([main = QPointer(&mainForm)] {
        if (main)
            main->ResetMainFormButton();
    });
}

void InstallDatabaseWiring()
{
    TkstlProForm::hooks().openDatabases = [](TkstlProForm &form, QObject *sender) {
        // The main window is looked up at each call, since this hook is installed before the
        // windows exist. Without one the request does nothing.
        KestrelForms *forms = KestrelForms::current();
        if (TkstlMainForm *mainForm = forms ? forms->kstlMainForm() : nullptr)
            OpenDatabases(form, sender, *mainForm);
    };
}
