/*
 * Finds the public key and checks a file's detached signature with OpenSSL. keyPath() picks the
 * key file, and verify() takes key, signature and file in that order, each failing with a verdict
 * of its own before the signature itself is computed.
 */
#include "maintenance/InstallerSignature.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// These deleters free the OpenSSL objects at each early return.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> readPublicKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // The cap bounds what a wrong, huge file can take up in memory.
    const QByteArray pem = file.read(64 * 1024);
    // The BIO reads straight from pem without a copy, so pem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, PkeyFree>(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

QString InstallerSignature::keyFileName()
{
    return QStringLiteral("update-signing-key.pem");
}

QString InstallerSignature::installedKeyPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(keyFileName());
}

QString InstallerSignature::dataFolderKeyPath()
{
    try {
        return QDir(KestrelDataFolder()).filePath(keyFileName());
    } catch (const AppError &) {
        // An empty path makes keyPath() pass over this place.
        return QString();
    }
}

QString InstallerSignature::keyPath()
{
    // Only existence decides: an installed key that cannot be read ends as NoKey in verify(),
    // without a turn to the other one.
    for (const QString &path : { installedKeyPath(), dataFolderKeyPath() })
        if (!path.isEmpty() && QFile::exists(path))
            return path;
    return QString();
}

InstallerSignature::Verdict InstallerSignature::verify(
    const QString &filePath, const QByteArray &signature, const QString &publicKeyPath)
{
    const auto key = readPublicKey(publicKeyPath);
    if (!key)
        return Verdict::NoKey;
    if (signature.isEmpty() || signature.size() > kMaxSignatureBytes)
        return Verdict::NoSignature;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Verdict::Unreadable;
    const qint64 size = file.size();
    // Mapping spares reading a large installer into memory; an empty file cannot be mapped and
    // keeps a null pointer.
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !data)
        return Verdict::Unreadable;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx)
        return Verdict::Invalid;
    // Ed25519 and Ed448 hash inside the signature scheme and take no digest.
    const int type = EVP_PKEY_get_base_id(key.get());
    const EVP_MD *md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    // Gives the verification a valid address when the file has no bytes.
    static const unsigned char empty = 0;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1)
        return Verdict::Invalid;
    const int verified
        = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
            size_t(signature.size()), data ? data : &empty, size_t(size));
    // OpenSSL returns 0 for a mismatch and may return a negative number for an error, so only 1
    // counts.
    return verified == 1 ? Verdict::Valid : Verdict::Invalid;
}
