#pragma once

#include <QByteArray>
#include <QString>

// The check a downloaded installer must pass before it is handed on: a detached signature over
// the whole file by the maker's key. The public key is a PEM file installed beside the program,
// not a setting: what the user's own programs can rewrite must not decide what gets installed.
// RSA and EC keys sign a SHA-256 digest ("openssl dgst -sha256 -sign"); Ed25519 signs the file.
class InstallerSignature {
public:
    enum class Verdict {
        Valid,
        NoKey, // the key file is missing or holds no public key
        NoSignature, // empty or oversized signature
        Unreadable, // the installer file cannot be read
        Invalid, // wrong signature, other key, or changed file
    };

    // "update-signing-key.pem"
    static QString keyFileName();
    // The key beside the program.
    static QString installedKeyPath();

    static Verdict verify(const QString &filePath, const QByteArray &signature, const QString &publicKeyPath);

    static constexpr qsizetype kMaxSignatureBytes = 16 * 1024;
};
