/*
 * Connects the settings window to the code table refresh and to the date labels. InstallCodeTables
 * registers two entries in the window's hooks: Button8 starts a refresh, and each showing of the
 * window reads the dates again. Both paths store the code date through setCodeUpdateDate, so the
 * settings follow what the database holds.
 */
#include "maintenance/CodeTableWiring.h"

#include "maintenance/CodeDateLabels.h"
#include "maintenance/CodeTableRefresh.h"
#include "sales_desk/KestrelDatabase.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"

#include <QLabel>
#include <QPointer>
#include <QSqlDatabase>

namespace {

void setCodeUpdateDate(KestrelSettings *settings, const QDate &date)
{
    // An unchanged date stops here, so merely showing the window does not rewrite the settings
    // file.
    if (!settings || settings->date(SettingKey::CodeUpdate) == date)
        return;
    settings->set(SettingKey::CodeUpdate, date);
    settings->saveKeys({ SettingKey::CodeUpdate });
}

} // namespace

void RefreshCodeTables(TkstlProForm &form)
{
    // Becomes null if the window is destroyed while the refresh runs. The hooks test it instead of
    // using `form`, which would then dangle.
    const QPointer<TkstlProForm> window(&form);
    KestrelSettings *settings = form.settings();
    const MasterDatabaseAccount master { settings->text(SettingKey::MasterDBName),
        settings->text(SettingKey::MasterUser), settings->text(SettingKey::MasterPass) };
    CodeTableRefresh::Hooks hooks;
    hooks.setCodeUpdateDate = [window](const QDateTime &when) {
        if (window)
            setCodeUpdateDate(window->settings(), when.date());
    };
    hooks.reopenConnections = [window] {
        // Reopened as the refresh button's own reconnect, which tells only a failure.
        if (window)
            window->DBOpenButtonClick(window->findChild<QObject *>(QStringLiteral("Button8")));
    };
    hooks.refreshNotices = [] {
        // The main window is looked up at the time of the call, and nothing happens when there is
        // none.
        if (KestrelForms::current() && KestrelForms::current()->kstlMainForm())
            KestrelForms::current()->kstlMainForm()->UpdateTimerTimer();
    };
    try {
        CodeTableRefresh(KestrelDatabase::kLocal1, master, std::move(hooks)).run();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

void ShowCodeDates(TkstlProForm &form)
{
    KestrelSettings *settings = form.settings();
    // Passing false takes the connection as it is, without opening it. A closed one makes read()
    // return nothing, and the labels and the stored date stay.
    const auto texts = CodeDateLabels::read(QSqlDatabase::database(KestrelDatabase::kLocal1, false),
        QDateTime(settings->date(SettingKey::CodeUpdate), QTime(0, 0)));
    if (!texts)
        return;
    try {
        setCodeUpdateDate(settings, texts->codeUpdateDate.date());
    } catch (const AppError &) {
        // The date is kept in memory; the settings file is written again with the next save.
    }
    if (auto *label = form.findChild<QLabel *>(QStringLiteral("CodeUpdateDateLabel")))
        label->setText(texts->codeUpdateDateLabel);
    // Without a rate row the label keeps its present text instead of being blanked.
    if (texts->lqTaxRateLabel) {
        if (auto *label = form.findChild<QLabel *>(QStringLiteral("lqTaxRatedateLabel")))
            label->setText(*texts->lqTaxRateLabel);
    }
}

void InstallCodeTables()
{
    SettingsWindowHooks &hooks = TkstlProForm::hooks();
    hooks.buttonActions[QStringLiteral("Button8")] = [](TkstlProForm &form) { RefreshCodeTables(form); };
    // Copied before `shown` is replaced, so a handler installed earlier still runs, and runs
    // first. Each further call of this function would add another ShowCodeDates to the chain.
    auto before = hooks.shown;
    hooks.shown = [before](TkstlProForm &form) {
        if (before)
            before(form);
        ShowCodeDates(form);
    };
}
