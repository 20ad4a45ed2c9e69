/*
 * Makes a key pair and detached signatures by running openssl on files in one folder. make() has
 * to come first: it stores the folder, key path and algorithm that sign() reads.
 */
#include "TestSigningKey.h"

#include "TestCertificates.h"

#include <QDir>
#include <QFile>

bool TestSigningKey::openssl(const QStringList &arguments)
{
    return TestCertificates::runOpenssl(arguments, m_error);
}

bool TestSigningKey::make(const QString &folder, Algorithm algorithm, const QString &name)
{
    m_algorithm = algorithm;
    m_folder = folder;
    m_privateKey = QDir(folder).filePath(name + QStringLiteral(".key"));
    m_publicKey = QDir(folder).filePath(name + QStringLiteral("-public.pem"));
    QStringList generate { QStringLiteral("genpkey"), QStringLiteral("-out"), m_privateKey,
        QStringLiteral("-algorithm") };
    if (algorithm == Algorithm::Rsa)
        generate << QStringLiteral("RSA") << QStringLiteral("-pkeyopt")
                 << QStringLiteral("rsa_keygen_bits:2048");
    else
        generate << QStringLiteral("ED25519");
    // The public key is derived from the private key file, so the second call runs only when the
    // first has written it.
    return openssl(generate)
        && openssl({ QStringLiteral("pkey"), QStringLiteral("-in"), m_privateKey, QStringLiteral("-pubout"),
            QStringLiteral("-out"), m_publicKey });
}

QByteArray TestSigningKey::sign(const QByteArray &data)
{
    // The counter gives each signature its own files: signed-1.bin and signed-1.bin.sig, then
    // signed-2.bin.
    const QString input = QDir(m_folder).filePath(QStringLiteral("signed-%1.bin").arg(++m_signed));
    const QString output = input + QStringLiteral(".sig");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        m_error = QStringLiteral("cannot write ") + input;
        return {};
    }
    // Closing flushes the buffered bytes; openssl reads the file by name and could otherwise sign
    // a shorter one.
    file.close();
    // RSA signs a SHA-256 digest, while Ed25519 takes the message itself, hence -rawin.
    const bool made = m_algorithm == Algorithm::Rsa
        ? openssl({ QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"), m_privateKey,
            QStringLiteral("-out"), output, input })
        : openssl(
            { QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), m_privateKey,
                QStringLiteral("-rawin"), QStringLiteral("-in"), input, QStringLiteral("-out"), output });
    QFile signature(output);
    if (!made || !signature.open(QIODevice::ReadOnly))
        return {};
    return signature.readAll();
}
