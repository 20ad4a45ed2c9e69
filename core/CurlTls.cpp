#include "core/CurlTls.h"

#include <QString>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Adds the extra trusted roots to the store curl has already filled from the system's.
CURLcode onSslContext(CURL *, void *sslContext, void *user)
{
    const auto *caFile = static_cast<const QByteArray *>(user);
    if (!caFile || caFile->isEmpty())
        return CURLE_OK;
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    if (!store || X509_STORE_load_file(store, caFile->constData()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void UseVerifiedTls(CURL *curl, const QByteArray *caFile)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
        static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The extra roots are added to each new context; a cached store would carry them to others.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, caFile);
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
