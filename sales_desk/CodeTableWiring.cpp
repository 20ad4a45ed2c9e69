/*
 * Ties the code-table refresh to the settings window. InstallCodeTables fills two entries of the
 * shared TkstlProForm hooks: one runs RefreshCodeTables, the other adds ShowCodeDates to whatever
 * already ran when the window is shown. Both paths store the code date through setCodeUpdateDate.
 * After a successful copy the order matters: the date is stored, the user told, the databases
 * reopened, and only then are the notices updated.
 */
#include "sales_desk/CodeTableWiring.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "maintenance/CodeDateLabels.h"
#include "maintenance/CodeTableRefresh.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QSqlDatabase>

namespace {

void setCodeUpdateDate(KestrelSettings *settings, const QDate &date)
{
    // ShowCodeDates comes here each time the window is shown, so an unchanged date returns early
    // instead of saving the settings again.
    if (!settings || settings->date(SettingKey::CodeUpdate) == date)
        return;
    settings->set(SettingKey::CodeUpdate, date);
    settings->saveKeys({ SettingKey::CodeUpdate });
}

} // namespace

CodeTableRefresh::Outcome RefreshCodeTables(TkstlProForm &form)
{
    // The dialogs below can process events, so the form may be gone when they return. The guarded
    // pointer is then null, while the reference would dangle.
    const QPointer<TkstlProForm> window(&form);
    KestrelSettings *settings = form.settings();
    const MasterDatabaseAccount master { settings->text(SettingKey::MasterDBName),
        settings->text(SettingKey::MasterUser), settings->text(SettingKey::MasterPass) };
    if (AppMessageDlg(CodeTableRefresh::question(), MsgKind::Information, MsgButton::Yes | MsgButton::Cancel)
        != MsgButton::Yes)
        return CodeTableRefresh::Outcome::Declined;

    CodeTableRefresh refresh(KestrelDatabase::kLocal1, master);
    CodeTableRefresh::Outcome outcome;
    try {
        // The cursor object lives only inside the try block, so it is destroyed before the error
        // dialog in the handler opens.
        WaitCursor cursor;
        outcome = refresh.run();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return CodeTableRefresh::Outcome::CopyFailed;
    }
    switch (outcome) {
    case CodeTableRefresh::Outcome::MasterUnreachable:
    case CodeTableRefresh::Outcome::NotConfigured:
        AppMessageDlg(CodeTableRefresh::message(outcome), MsgKind::Warning, MsgButton::OK);
        break;
    case CodeTableRefresh::Outcome::Refreshed:
        if (window)
            setCodeUpdateDate(window->settings(), refresh.refreshedAt().date());
        AppMessageDlg(CodeTableRefresh::message(outcome), MsgKind::Information, MsgButton::OK);
        // Reopened as the refresh button's own reconnect, which tells only a failure.
        if (window)
            window->DBOpenButtonClick(window->codeRefreshButton());
        if (KestrelForms::current() && KestrelForms::current()->kstlMainForm())
            KestrelForms::current()->kstlMainForm()->UpdateTimerTimer();
        break;
    case CodeTableRefresh::Outcome::Declined:
    case CodeTableRefresh::Outcome::CopyFailed:
        break;
    }
    return outcome;
}

void ShowCodeDates(TkstlProForm &form)
{
    KestrelSettings *settings = form.settings();
    // The false argument fetches the connection without opening it. When no texts come back, the
    // labels and the stored date stay as they are.
    const auto texts = CodeDateLabels::read(QSqlDatabase::database(KestrelDatabase::kLocal1, false),
        QDateTime(settings->date(SettingKey::CodeUpdate), QTime(0, 0)));
    if (!texts)
        return;
    try {
        setCodeUpdateDate(settings, texts->codeUpdateDate.date());
    } catch (const AppError &) {
        // The date is kept in memory; the settings file is written again with the next save.
    }
    form.setCodeDateLabels(texts->codeUpdateDateLabel, texts->lqTaxRateLabel);
}

void InstallCodeTables()
{
    SettingsWindowHooks &hooks = TkstlProForm::hooks();
    hooks.buttonActions[QStringLiteral("Button8")] = [](TkstlProForm &form) { RefreshCodeTables(form); };
    // The earlier hook is copied before it is replaced, so it still runs first. A second call of
    // this function would wrap the first one and read the labels twice per show.
    auto before = hooks.shown;
    hooks.shown = [before](TkstlProForm &form) {
        if (before)
            before(form);
        ShowCodeDates(form);
    };
}
