/*
 * Encrypts short texts with AES-256-GCM under a random key kept in a file, and decrypts them
 * again. A protected value is kPrefix followed by the Base64 of nonce, cipher text and tag, in
 * that order; protect and unprotect must agree on this layout. protect creates the key file when
 * there is no usable one and throws AppError on failure, while unprotect only reads the key and
 * answers nullopt whenever the text cannot be recovered.
 */
#include "shared/ProtectedText.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// Binds every value to this format, so a value of some other use of AES-GCM never decrypts here.
const QByteArray kAssociatedData = QByteArrayLiteral("Kestrel protected text 1");

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

AppError keyError(const QString &path)
{
    return AppError(QStringLiteral("パスワード保護用の鍵ファイル「%1」を作成できません。").arg(path));
}

} // namespace

ProtectedText::ProtectedText(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

ProtectedText ProtectedText::forCurrentUser()
{
    return ProtectedText(KestrelDataFolder() + QStringLiteral("/password.key"));
}

bool ProtectedText::isProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QByteArray> ProtectedText::readKey() const
{
    QFile file(m_keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a key is asked for, so a file that is too long is noticed as well as one
    // that is too short.
    const QByteArray key = file.read(kKeySize + 1);
    if (key.size() != kKeySize)
        return std::nullopt;
    // Narrows the file to its owner if anyone else has rights. ReadUser and WriteUser are left out
    // of the test because Qt reports them for the current user alongside the owner's bits.
    if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kOwnerOnly);
    return key;
}

QByteArray ProtectedText::readOrCreateKey() const
{
    if (auto key = readKey())
        return *key;

    QByteArray key(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeySize) != 1)
        throw keyError(m_keyFile);
    // QTemporaryFile creates the file with mode 0600; it is linked under the final name only when
    // complete, so a second process never reads half a key.
    QTemporaryFile temp(m_keyFile + QStringLiteral(".XXXXXX"));
    // The temporary file lies beside the final one, as link and rename work only within one file
    // system. The key is forced to disk before it gets its final name, so a value is not protected
    // under a key that a crash could lose.
    if (!temp.open() || temp.write(key) != kKeySize || !temp.flush() || fsync(temp.handle()) != 0)
        throw keyError(m_keyFile);
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    const QByteArray finalName = QFile::encodeName(m_keyFile);
    // link fails if the name exists, so of two processes starting together only one sets the key.
    // On success QTemporaryFile removes just the temporary name; the file lives on under the final
    // one.
    if (::link(tempName.constData(), finalName.constData()) == 0)
        return key;
    if (errno == EEXIST) {
        if (auto existing = readKey())
            return *existing; // another process was first
        // A damaged key file: nothing protected under it can be read any more.
        if (::rename(tempName.constData(), finalName.constData()) == 0) {
            // The temporary name no longer exists after the rename, so there is nothing left to
            // remove.
            temp.setAutoRemove(false);
            return key;
        }
    }
    throw keyError(m_keyFile);
}

QString ProtectedText::protect(const QString &plain) const
{
    const QByteArray key = readOrCreateKey();
    const QByteArray data = plain.toUtf8();
    // A new nonce for each call: GCM must not use one twice with the same key. The same text
    // therefore gives a different result every time.
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) != 1)
        throw AppError(QStringLiteral("パスワードを保護できません。"));

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM does not pad, so the cipher text is as long as the data and the tag goes directly behind
    // it.
    QByteArray cipher(data.size() + kTagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(nonce.constData());
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    // The order matters: cipher, nonce length, then key and nonce. An update without an output
    // buffer feeds the associated data and must precede the text; the tag can be fetched only
    // after the final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1
        && EVP_EncryptUpdate(ctx.get(), nullptr, &length,
               reinterpret_cast<const unsigned char *>(kAssociatedData.constData()),
               int(kAssociatedData.size()))
            == 1
        && EVP_EncryptUpdate(ctx.get(), out, &length,
               reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
            == 1
        && EVP_EncryptFinal_ex(ctx.get(), out + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + data.size()) == 1;
    if (!ok || length + finalLength != data.size())
        throw AppError(QStringLiteral("パスワードを保護できません。"));
    return kPrefix + QString::fromLatin1((nonce + cipher).toBase64());
}

std::optional<QString> ProtectedText::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty text still takes 28 bytes, 12 of nonce and 16 of tag; anything shorter cannot be
    // split below.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const auto key = readKey();
    if (!key)
        return std::nullopt;

    const QByteArray &all = decoded.decoded;
    // What remains between nonce and tag, zero for an empty text.
    const int cipherSize = int(all.size()) - kNonceSize - kTagSize;
    const auto *iv = reinterpret_cast<const unsigned char *>(all.constData());
    const auto *cipher = iv + kNonceSize;
    QByteArray tag = all.right(kTagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // The associated data must equal that used in protect. The tag is set before the final step,
    // which compares it and fails for another key or a changed value.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(
               ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key->constData()), iv)
            == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &length,
               reinterpret_cast<const unsigned char *>(kAssociatedData.constData()),
               int(kAssociatedData.size()))
            == 1
        && EVP_DecryptUpdate(ctx.get(), out, &length, cipher, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), out + length, &finalLength) == 1;
    // The decrypted bytes are handed out only after the tag has matched; until then they are
    // unverified.
    if (!ok || length + finalLength != cipherSize)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
