#include "transmission/PurchaseRecordPoster.h"

#include "core/CurlLibrary.h"
#include "core/CurlTls.h"

#include <QFileInfo>

namespace {

struct Exchange {
    const PurchaseRecordPostOptions *options = nullptr;
    QByteArray caFile;
    PurchaseRecordPostResult *result = nullptr;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<Exchange *>(user)->result->body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    static_cast<Exchange *>(user)->result->headers.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Only the client's own messages and header lines reach the log: bodies carry visitors' data.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    const auto *exchange = static_cast<Exchange *>(user);
    if (!exchange->options->protocolLog)
        return 0;
    const char *prefix = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefix = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "> ";
        break;
    default:
        return 0;
    }
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        // One call carries the request line and all header lines.
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            exchange->options->protocolLog(QLatin1String(prefix) + line);
    } else if (!text.isEmpty()) {
        exchange->options->protocolLog(QLatin1String(prefix) + text);
    }
    return 0;
}

bool isCertificateError(CURLcode code)
{
    return code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CACERT_BADFILE
        || code == CURLE_SSL_ENGINE_INITFAILED || code == CURLE_SSL_ENGINE_NOTFOUND
        || code == CURLE_SSL_ENGINE_SETFAILED || code == CURLE_SSL_CIPHER;
}

} // namespace

int PurchaseRecordPostResult::resultCode() const
{
    return ok ? status : -1;
}

// libcurl is loaded at the first post, not when the sender thread makes its poster at start-up.
PurchaseRecordPoster::PurchaseRecordPoster(PurchaseRecordPostOptions options)
    : m_options(std::move(options))
{
}

PurchaseRecordPoster::~PurchaseRecordPoster()
{
    if (m_curl)
        Curl::easyCleanup(static_cast<CURL *>(m_curl));
}

void PurchaseRecordPoster::setOptions(PurchaseRecordPostOptions options)
{
    const bool sameTrust
        = options.certificateFile == m_options.certificateFile && options.caFile == m_options.caFile;
    m_options = std::move(options);
    // A new certificate or root file must not ride on a connection made with the old ones.
    if (m_curl && !sameTrust) {
        Curl::easyCleanup(static_cast<CURL *>(m_curl));
        m_curl = nullptr;
    }
}

QString PurchaseRecordPoster::targetUrl(const QString &baseUrl)
{
    return HttpsUrlBelow(baseUrl, receptionPath());
}

PurchaseRecordPostResult PurchaseRecordPoster::post(const QByteArray &request)
{
    PurchaseRecordPostResult result;
    const QString target = targetUrl(m_options.baseUrl);
    if (target.isEmpty()) {
        result.error = m_options.baseUrl.trimmed().isEmpty()
            ? QStringLiteral("送信先のアドレスが設定されていません")
            : QStringLiteral("送信先のアドレスが https のアドレスではありません");
        return result;
    }
    if (m_options.certificateFile.isEmpty() || !QFileInfo(m_options.certificateFile).isReadable()) {
        result.certificateProblem = true;
        result.error
            = QStringLiteral("クライアント証明書ファイルを読み込めません: ") + m_options.certificateFile;
        return result;
    }
    if (!m_options.caFile.isEmpty() && !QFileInfo(m_options.caFile).isReadable()) {
        result.certificateProblem = true;
        result.error = QStringLiteral("ルート証明書ファイルを読み込めません: ") + m_options.caFile;
        return result;
    }

    if (!m_curl && InitCurlOnce() == CURLE_OK)
        m_curl = Curl::easyInit();
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        result.error = QStringLiteral("HTTPS クライアントを初期化できません");
        return result;
    }
    Curl::easyReset(curl);

    Exchange exchange;
    exchange.options = &m_options;
    exchange.caFile = QFile::encodeName(m_options.caFile);
    exchange.result = &result;
    const QByteArray url = target.toUtf8();
    const QByteArray certificate = QFile::encodeName(m_options.certificateFile);
    char errorText[CURL_ERROR_SIZE] = {};

    curl_slist *headers = nullptr;
    headers = Curl::slistAppend(headers, QByteArray("Content-Type: " + contentType()).constData());
    // No "Expect: 100-continue" round trip: the body is small and the service answers at once.
    headers = Curl::slistAppend(headers, "Expect:");
    // Content-Type is the one header of the program's own: no "Accept: */*" either.
    headers = Curl::slistAppend(headers, "Accept:");

    Curl::easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    Curl::easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl::easySetopt(curl, CURLOPT_URL, url.constData());
    UseVerifiedTls(curl, &exchange.caFile);
    Curl::easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Curl::easySetopt(curl, CURLOPT_POST, 1L);
    // Each post on a connection of its own, closed after it: libcurl sends a request again on a
    // fresh connection when a reused one closes without an answer, and the service would then get
    // the record twice. A post without an answer ends as such and waits for the program's retry.
    Curl::easySetopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    Curl::easySetopt(curl, CURLOPT_FORBID_REUSE, 1L);
    Curl::easySetopt(curl, CURLOPT_POSTFIELDS, request.constData());
    Curl::easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    Curl::easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    Curl::easySetopt(curl, CURLOPT_SSLCERT, certificate.constData());
    Curl::easySetopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    Curl::easySetopt(curl, CURLOPT_SSLKEY, certificate.constData());
    Curl::easySetopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    Curl::easySetopt(curl, CURLOPT_CONNECTTIMEOUT, m_options.connectTimeoutSeconds);
    Curl::easySetopt(curl, CURLOPT_TIMEOUT, m_options.timeoutSeconds);
    Curl::easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    Curl::easySetopt(curl, CURLOPT_WRITEDATA, &exchange);
    Curl::easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    Curl::easySetopt(curl, CURLOPT_HEADERDATA, &exchange);
    if (m_options.protocolLog) {
        Curl::easySetopt(curl, CURLOPT_VERBOSE, 1L);
        Curl::easySetopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
        Curl::easySetopt(curl, CURLOPT_DEBUGDATA, &exchange);
    }

    const CURLcode code = Curl::easyPerform(curl);
    long status = 0;
    Curl::easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Nothing may point at this call's buffers once it returns.
    Curl::easySetopt(curl, CURLOPT_HTTPHEADER, nullptr);
    Curl::easySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    Curl::easySetopt(curl, CURLOPT_POSTFIELDS, nullptr);
    Curl::slistFreeAll(headers);

    if (code == CURLE_OK) {
        result.ok = true;
        result.status = static_cast<int>(status);
    } else if (code == CURLE_GOT_NOTHING) {
        // The request went out over an established TLS connection and no status came back.
        result.ok = true;
        result.status = 0;
        result.error = QString::fromUtf8(Curl::easyStrerror(code));
    } else {
        result.certificateProblem = isCertificateError(code);
        result.error = QString::fromUtf8(Curl::easyStrerror(code));
        if (errorText[0])
            result.error += QStringLiteral(": ") + QString::fromUtf8(errorText);
    }
    return result;
}
