#pragma once

#include "shared/AppMessageDlg.h"

#include <QDateTime>
#include <QString>
#include <functional>

// The shop's client certificate: the ".p12" file the tax agency issues is converted once by the
// openssl tool into a PEM file (certificate and unencrypted key, mode 0600) in Kestrel's data
// folder, which the sender hands to its HTTPS client. The end of validity is kept in Japan time.
class ClientCertificate {
public:
    struct Options {
        // The openssl tool; empty: the one on the system path.
        QString openssl;
        // Searched first for the legacy provider module; empty: the program's folder.
        QString programFolder;
        // Where the PEM file goes; empty: KestrelDataFolder().
        QString dataFolder;
        // The current time; empty: the system clock.
        std::function<QDateTime()> now;
    };

    enum class Outcome { EmptyPassword, TargetInUse, ToolMissing, ConversionFailed, Loaded, LoadedExpired };

    struct LoadResult {
        Outcome outcome = Outcome::ConversionFailed;
        QString pemPath; // the installed PEM file (Loaded, LoadedExpired)
        QDateTime deadline; // its end of validity in Japan time (Loaded, LoadedExpired)
        QString detail; // what the tool printed on a failed conversion (never the password)

        bool loaded() const { return outcome == Outcome::Loaded || outcome == Outcome::LoadedExpired; }
        QString message() const;
        MsgKind kind() const;
    };

    ClientCertificate() = default;
    explicit ClientCertificate(Options options);

    // Converts p12Path with the password into the PEM file named after it. The PEM file is written
    // under a temporary name and takes the place of an older one only when the conversion gave a
    // certificate whose end of validity can be read: a mistyped password never spoils a working one.
    LoadResult load(const QString &p12Path, const QString &password) const;

    // The end of validity of the certificate in pemFile in Japan time (UTC+9), or an invalid value
    // when it cannot be read; error then says why.
    QDateTime ReadClientCertDateTime(const QString &pemFile, QString *error = nullptr) const;

    // Where the PEM file of a ".p12" file goes.
    QString pemPathFor(const QString &p12Path) const;
    // The folder the tool loads its legacy provider from: the program's folder when it holds the
    // module, else OpenSSL's own modules folder (`openssl version -m`).
    QString legacyProviderFolder() const;
    // The tool's path, empty when there is none.
    QString opensslProgram() const;

    // The file name without its folder and its last extension; a name without one stays whole.
    static QString FileBaseName(const QString &fileName);
    // The end of validity out of the output of "openssl x509 -noout -dates"; raises AppError with
    // the message shown to the user when it is missing or malformed.
    static QDateTime parseNotAfter(const QString &opensslOutput);
    // "yyyy/MM/dd H:mm:ss" (the Japanese short date and long time), in Japan time.
    static QString deadlineText(const QDateTime &deadline);
    // The label's text while no end of validity is known.
    static QString placeholderText() { return QStringLiteral("----/--/-- --:--:--"); }
    static QString cannotReadMessage()
    {
        return QStringLiteral("クライアント証明書の有効期限を取得できません");
    }

private:
    QDateTime now() const;

    Options m_options;
};
