#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Protects short secrets (stored passwords) so that only the same user on the same computer can
// read them back: AES-256-GCM under a random key kept in a file of mode 0600 in the user's data
// folder. A protected value is the prefix kPrefix followed by base64 of nonce, cipher text and tag,
// so it can always be told apart from an older plain or scrambled value.
class ProtectedText {
public:
    static inline const QString kPrefix = QStringLiteral("{AESGCM}");

    explicit ProtectedText(QString keyFile);
    // The key of the current user: "password.key" in KestrelDataFolder(). Raises AppError when
    // there is no usable data folder.
    static ProtectedText forCurrentUser();

    QString keyFile() const { return m_keyFile; }

    static bool isProtected(const QString &stored);

    // The protected form; creates the key file on first use. Raises AppError when the key file
    // cannot be made or the encryption fails.
    QString protect(const QString &plain) const;
    // The text again; none when the value is not in the protected form, is damaged, or was
    // protected under another key (another user, a lost key file). Never creates a key.
    std::optional<QString> unprotect(const QString &stored) const;

private:
    std::optional<QByteArray> readKey() const;
    QByteArray readOrCreateKey() const;

    QString m_keyFile;
};
