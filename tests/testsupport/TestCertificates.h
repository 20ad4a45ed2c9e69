#pragma once

#include <QString>
#include <QStringList>

// A test CA with a server certificate and a client certificate, made with the openssl tool in a
// folder the caller owns. Also a "stranger" client certificate from a CA nobody trusts.
class TestCertificates {
public:
    // Makes everything in folder; the server certificate names the given IP addresses and host
    // names. False with error() when the tool fails.
    bool make(const QString &folder,
        const QStringList &serverNames = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });

    QString caCertificate() const { return path(QStringLiteral("ca.crt")); }
    QString serverCertificate() const { return path(QStringLiteral("server.crt")); }
    QString serverKey() const { return path(QStringLiteral("server.key")); }
    // Certificate and private key in one PEM file, as the sender reads it.
    QString clientPem() const { return path(QStringLiteral("client.pem")); }
    QString clientCertificate() const { return path(QStringLiteral("client.crt")); }
    QString clientKey() const { return path(QStringLiteral("client.key")); }
    QString strangerPem() const { return path(QStringLiteral("stranger.pem")); }
    static QString clientCommonName() { return QStringLiteral("Kestrel Test Shop"); }

    // A client certificate of the test CA valid for days (negative: already expired), written as
    // a PKCS#12 file with the password; false with error() on failure.
    bool makeClientP12(const QString &p12Path, const QString &password, int days = 365,
        const QString &commonName = clientCommonName());

    QString error() const { return m_error; }

    // Runs the openssl tool; false with the tool's output in error when it fails.
    static bool runOpenssl(const QStringList &arguments, QString &error);

private:
    QString path(const QString &name) const;
    bool openssl(const QStringList &arguments);
    bool makeKey(const QString &keyFile);
    bool makeSigned(const QString &name, const QString &commonName, const QString &extensions,
        const QString &caName, int days);

    QString m_folder;
    QString m_error;
};
