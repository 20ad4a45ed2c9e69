#pragma once

#include <QByteArray>
#include <QString>

// The check a downloaded installer must pass before it is handed on: a detached signature over
// the whole file by the maker's key. The public key is a PEM file, not a setting: the one installed
// beside the program, else one an administrator put in the program's data folder. The program's
// folder is looked at first, so a file the user's own programs can write never overrides the
// installed key. RSA and EC keys sign a SHA-256 digest ("openssl dgst -sha256 -sign"); Ed25519
// signs the file ("openssl pkeyutl -sign -rawin").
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
    // The key in the program's data folder.
    static QString dataFolderKeyPath();
    // The first of the two that exists; empty when neither does.
    static QString keyPath();

    static Verdict verify(const QString &filePath, const QByteArray &signature, const QString &publicKeyPath);

    static constexpr qsizetype kMaxSignatureBytes = 16 * 1024;
};
