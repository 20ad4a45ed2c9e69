#pragma once

#include <QDateTime>
#include <QString>

// The client-certificate notice of the notice strip, from the certificate's dates.
class CertificateNotice {
public:
    // What the settings window's date label reads while no certificate has been read.
    static inline const QString kNoCertificateLabel = QStringLiteral("----/--/-- --:--:--");

    // The notice text, or an empty text when the notice stays hidden. Only the main PC sends, so
    // only it is told about its certificate.
    static QString text(
        bool mainPcMode, const QString &dateLabel, const QDateTime &expiry, const QDateTime &now);
};
