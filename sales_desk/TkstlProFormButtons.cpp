/*
 * Handles the settings window's closing, links, printer choice and show and hide. Closing saves
 * the settings first; the hide that follows compares the checked mode with the one last connected
 * and reconnects when they differ. Web links and the data folder both pass through openUrl(), so
 * one hook can replace the desktop's opener for both.
 */
#include "sales_desk/TkstlProForm.h"

#include "sales_desk/PrinterSetup.h"
#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QHideEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

// The settings window's own buttons, links and its show and hide.

using K = SettingKey;

void TkstlProForm::Button3Click()
{
    try {
        // Saving comes before close(): when the file cannot be written, the window stays open with
        // the values still in its fields.
        WriteINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return;
    }
    close();
}

void TkstlProForm::Button1Click()
{
    if (AppMessageDlg(QStringLiteral("ブラウザでKestrelのドキュメントページを開きます。"),
            MsgKind::Information, MsgButton::OK | MsgButton::Cancel)
        == MsgButton::OK)
        openLink(K::EndpointHelp);
}

void TkstlProForm::openLink(SettingKey address)
{
    // Only a valid http or https address goes on to the browser; an empty setting makes an invalid
    // QUrl and ends in the message below.
    const QUrl url(m_settings->text(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        AppMessageDlg(
            QStringLiteral("リンク先のアドレスが設定されていません。"), MsgKind::Information, MsgButton::OK);
        return;
    }
    if (!openUrl(url))
        AppMessageDlg(QStringLiteral("ブラウザを開けませんでした。\r\nアドレス：") + url.toString(),
            MsgKind::Information, MsgButton::OK);
}

bool TkstlProForm::openUrl(const QUrl &url)
{
    return hooks().openUrl ? hooks().openUrl(url) : QDesktopServices::openUrl(url);
}

void TkstlProForm::Button4Click()
{
    const QString base = AppDataFolder();
    if (base.isEmpty()) {
        AppMessageDlg(
            QStringLiteral("ユーザーのデータフォルダーが見つかりません。"), MsgKind::Error, MsgButton::OK);
        return;
    }
    const QString folder = base + QStringLiteral("/deVudu");
    if (!openUrl(QUrl::fromLocalFile(folder)))
        AppMessageDlg(
            QStringLiteral("データフォルダを開けませんでした（ファイルマネージャーが見つかりません）。\r\n"
                           "フォルダ：")
                + QDir::toNativeSeparators(folder),
            MsgKind::Information, MsgButton::OK);
}

void TkstlProForm::Button2Click()
{
    QPrintDialog dialog(&CurrentPrinter(), this);
    // Only the printer is chosen here: the confirming button must not read as printing.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    // The result is not looked at: the current printer is saved and its caption refreshed after a
    // cancel too.
    dialog.exec();
    try {
        SavePrinterSetup(printerFilePath());
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    m_printerNameLabel->setText(CurrentPrinterCaption());
}

void TkstlProForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising; only a
    // show made by the program counts as opening.
    if (event->spontaneous())
        return;
    m_settings->set(K::SettingsWindowShown, true);
    // Asked here, not as the window is made at start: without a saved printer nothing else there
    // needs the system's printing support, whose loading takes a while.
    m_printerNameLabel->setText(CurrentPrinterCaption());
    if (m_pages->currentWidget() == m_aboutPage)
        showLicenceText();
    if (hooks().shown)
        hooks().shown(*this);
}

void TkstlProForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    m_settings->set(K::SettingsWindowShown, false);
    // With the main PC connected, checking the child PC mode and closing gives m_server against
    // m_local, so the databases are reopened. DBOpenButtonClick() records the new mode, so the
    // next hide does not ask again.
    if (checkedModeButton() != m_prevDbCheckObject) {
        AppMessageDlg(
            QStringLiteral("データーベース接続モードの選択が変更されています。接続を切り替えます。"),
            MsgKind::Information, MsgButton::OK);
        DBOpenButtonClick(m_closeButton);
    }
}
