#include "core/CurlTls.h"

#include "core/CurlLibrary.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// The store of curl's context. libssl comes with libcurl, loaded at the first transfer: the program
// does not link it (and wait for it at every start) for this one call.
X509_STORE *certStoreOf(void *sslContext)
{
    using GetCertStore = decltype(&::SSL_CTX_get_cert_store);
    static const GetCertStore getCertStore = [] {
        void *ssl = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
        return ssl ? reinterpret_cast<GetCertStore>(dlsym(ssl, "SSL_CTX_get_cert_store")) : nullptr;
    }();
    return getCertStore ? getCertStore(static_cast<SSL_CTX *>(sslContext)) : nullptr;
}

// Adds the extra trusted roots to the store curl has already filled from the system's.
CURLcode onSslContext(CURL *, void *sslContext, void *user)
{
    const auto *caFile = static_cast<const QByteArray *>(user);
    if (!caFile || caFile->isEmpty())
        return CURLE_OK;
    X509_STORE *store = certStoreOf(sslContext);
    if (!store || X509_STORE_load_file(store, caFile->constData()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

CURLcode InitCurlOnce()
{
    static std::atomic<bool> done { false };
    static std::mutex mutex;
    if (done.load(std::memory_order_acquire))
        return CURLE_OK;
    std::lock_guard lock(mutex);
    if (done.load(std::memory_order_relaxed))
        return CURLE_OK;
    const CURLcode code = Curl::globalInit(CURL_GLOBAL_DEFAULT);
    done.store(code == CURLE_OK, std::memory_order_release);
    return code;
}

void UseVerifiedTls(CURL *curl, const QByteArray *caFile)
{
    Curl::easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    Curl::easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    Curl::easySetopt(curl, CURLOPT_SSLVERSION,
        static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
    Curl::easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl::easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The extra roots are added to each new context; a cached store would carry them to others.
    Curl::easySetopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    Curl::easySetopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    Curl::easySetopt(curl, CURLOPT_SSL_CTX_DATA, caFile);
}

QString HttpsUrlBelow(const QString &baseUrl, const QString &path)
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}
