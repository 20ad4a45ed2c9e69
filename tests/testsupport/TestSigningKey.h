#pragma once

#include <QByteArray>
#include <QString>

// A maker's signing key pair made with the openssl tool in a folder the caller owns, and detached
// signatures made with it, as the maker's build signs an installer.
class TestSigningKey {
public:
    enum class Algorithm { Rsa, Ed25519 };

    // Makes the key pair; false with error() when the tool fails.
    bool make(const QString &folder, Algorithm algorithm = Algorithm::Rsa,
        const QString &name = QStringLiteral("maker"));

    QString publicKey() const { return m_publicKey; }
    // The signature over the bytes; empty with error() on failure.
    QByteArray sign(const QByteArray &data);

    QString error() const { return m_error; }

private:
    bool openssl(const QStringList &arguments);

    Algorithm m_algorithm = Algorithm::Rsa;
    QString m_folder;
    QString m_privateKey;
    QString m_publicKey;
    int m_signed = 0;
    QString m_error;
};
