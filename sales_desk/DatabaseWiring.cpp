#include "sales_desk/DatabaseWiring.h"

#include "sales_desk/KestrelDatabase.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/KestrelProgramValues.h"
#include "sales_desk/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppMessageDlg.h"
#include "transmission/SendStatusPanel.h"
#include "transmission/TransmissionWiring.h"

#include <QLabel>
#include <QTabWidget>

namespace {

void setEnabledByName(QWidget &window, const QString &name, bool enabled)
{
    for (QWidget *widget : window.findChildren<QWidget *>(name))
        widget->setEnabled(enabled);
}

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
    if (plan.mode == DbMode::OtherPc
        && form.settings()->text(SettingKey::RegistServerDBName) != plan.serverFolder)
        form.settings()->set(SettingKey::RegistServerDBName, plan.serverFolder);
    mainForm.setWindowTitle(MainWindowCaption(ProgramVersion()) + plan.captionSuffix);
    setEnabledByName(mainForm, QStringLiteral("sendButton"), plan.sendEnabled);
    setEnabledByName(mainForm, QStringLiteral("SendButton2"), plan.sendEnabled);
    setEnabledByName(mainForm, QStringLiteral("Label21"), plan.sendLogEnabled);
    if (SendStatusPanel *panel = SendStatusPanelOf(mainForm))
        setEnabledByName(*panel, QStringLiteral("SendTimeListBox"), plan.sendLogEnabled);
}

} // namespace

void OpenDatabases(TkstlProForm &form, QObject *sender, TkstlMainForm &mainForm)
{
    const bool announce = announces(form, sender);
    auto *workingArea = mainForm.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    if (workingArea)
        workingArea->hide();
    if (auto *shopName = mainForm.findChild<QLabel *>(QStringLiteral("ShopNameLabel")))
        shopName->setText(form.settings()->text(SettingKey::ShopName));

    const ConnectOutcome outcome = mainForm.database().connectAll(form.connectionSettings(), announce);
    if (outcome.plan.appliesToWindow)
        applyMode(form, mainForm, outcome.plan);
    if (!outcome.message.isEmpty())
        AppMessageDlg(
            outcome.message, outcome.warning ? MsgKind::Warning : MsgKind::Information, MsgButton::OK);
    if (!outcome.connected)
        return;

    if (announce)
        mainForm.UpdateTimerTimer();
    setEnabledByName(mainForm, QStringLiteral("Button12"), outcome.noteListEnabled);
    if (workingArea)
        workingArea->show();
}

void InstallDatabaseWiring()
{
    TkstlProForm::hooks().openDatabases = [](TkstlProForm &form, QObject *sender) {
        KestrelForms *forms = KestrelForms::current();
        if (TkstlMainForm *mainForm = forms ? forms->kstlMainForm() : nullptr)
            OpenDatabases(form, sender, *mainForm);
    };
}
