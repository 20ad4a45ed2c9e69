#pragma once

#include "transmission/ClientCertificate.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The two actions of the settings window's client-certificate page, kept apart from the window so
// that it only wires its controls to them: loading a ".p12" file and reading the end of validity.
class ClientCertActions {
public:
    struct Hooks {
        QWidget *window = nullptr; // owner of the dialogs; its visibility
        std::function<QString()> certPath; // ClientCertLEdit
        std::function<void(const QString &)> setCertPath;
        std::function<void(const QDateTime &)> setDeadline; // ClientCertDeadLineDate
        std::function<void(const QString &)> setDateLabel; // ClientCertDateLabel
        std::function<void()> refreshNotices; // the main window's notice refresh
        // Seams for tests; empty: the file dialog and TPasswordDlg.
        std::function<QString()> chooseFile;
        // The password, or nothing when the prompt was cancelled.
        std::function<std::optional<QString>()> askPassword;
    };

    explicit ClientCertActions(Hooks hooks, ClientCertificate certificate = ClientCertificate());

    // Asks for the file and the password, converts, installs and reports.
    void ClientCertLoadButtonClick();
    // Reads the end of validity of the configured PEM file into the deadline and the label.
    void ClientCertDateUpdateButtonClick();

    const ClientCertificate &certificate() const { return m_certificate; }

private:
    QString chooseFile() const;
    std::optional<QString> askPassword() const;

    Hooks m_hooks;
    ClientCertificate m_certificate;
};
