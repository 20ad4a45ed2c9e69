/*
 * Carries out the load and date-refresh actions, reaching the settings window through the hooks. A
 * load goes from file choice to password to conversion by m_certificate, hands the new path to
 * setCertPath, then runs the date refresh, which reads the path back through certPath. An unset
 * function hook is skipped, replaced by a built-in dialog or, for certPath, taken as an empty
 * path.
 */
#include "transmission/ClientCertActions.h"

#include "shared/AppError.h"
#include "transmission/TPasswordDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <utility>

ClientCertActions::ClientCertActions(Hooks hooks, ClientCertificate certificate)
    : m_hooks(std::move(hooks))
    , m_certificate(std::move(certificate))
{
}

QString ClientCertActions::chooseFile() const
{
    if (m_hooks.chooseFile)
        return m_hooks.chooseFile();
    QFileDialog dialog(
        m_hooks.window, QString(), QDir::homePath(), QStringLiteral("クライアント証明書(*.p12)"));
    dialog.setObjectName(QStringLiteral("p12FileOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> ClientCertActions::askPassword() const
{
    if (m_hooks.askPassword)
        return m_hooks.askPassword();
    TPasswordDlg dialog(m_hooks.window);
    dialog.exec();
    if (dialog.Cancel_Flag)
        return std::nullopt;
    return dialog.Password_txt;
}

void ClientCertActions::ClientCertLoadButtonClick()
{
    const QString p12 = chooseFile();
    if (p12.isEmpty())
        return;
    std::optional<QString> password = askPassword();
    if (!password)
        return;

    ClientCertificate::LoadResult result;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        result = m_certificate.load(p12, *password);
    } catch (const AppError &e) {
        error = e.message();
    }
    // Reached after success and after an AppError alike, because the catch above falls through;
    // the wait cursor is therefore gone before a message opens.
    password->fill(QLatin1Char('\0'));
    QApplication::restoreOverrideCursor();

    if (!error.isEmpty()) {
        AppMessageDlg(error, MsgKind::Warning, MsgButton::OK);
    } else {
        if (result.loaded() && m_hooks.setCertPath)
            m_hooks.setCertPath(result.pemPath);
        // The path must be stored before this refresh reads it. After a failed conversion the path
        // is unchanged, so the refresh shows the date of the earlier certificate; the other
        // failures leave the label alone.
        if (result.loaded() || result.outcome == ClientCertificate::Outcome::ConversionFailed)
            ClientCertDateUpdateButtonClick();
        AppMessageDlg(result.message(), result.kind(), MsgButton::OK);
    }
    if (m_hooks.refreshNotices)
        m_hooks.refreshNotices();
}

void ClientCertActions::ClientCertDateUpdateButtonClick()
{
    const QString path = m_hooks.certPath ? m_hooks.certPath() : QString();
    QDateTime deadline;
    QString error;
    // No path means no certificate loaded: the placeholder says so without a message.
    if (!path.isEmpty())
        deadline = m_certificate.ReadClientCertDateTime(path, &error);
    if (deadline.isValid()) {
        if (m_hooks.setDeadline)
            m_hooks.setDeadline(deadline);
        if (m_hooks.setDateLabel)
            m_hooks.setDateLabel(ClientCertificate::deadlineText(deadline));
        return;
    }
    // With no visible window the error shows up as the placeholder alone, without a dialog.
    if (!error.isEmpty() && m_hooks.window && m_hooks.window->isVisible())
        AppMessageDlg(error, MsgKind::Warning, MsgButton::OK);
    if (m_hooks.setDateLabel)
        m_hooks.setDateLabel(ClientCertificate::placeholderText());
}
