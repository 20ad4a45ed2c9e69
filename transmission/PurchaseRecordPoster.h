#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

struct PurchaseRecordPostOptions {
    // Base address of the service (https only), without the reception path; empty: not configured.
    QString baseUrl;
    // PEM file holding the client certificate and its private key.
    QString certificateFile;
    // Extra trusted root certificates (PEM), in addition to the system's; empty: the system's alone.
    QString caFile;
    long connectTimeoutSeconds = 30;
    long timeoutSeconds = 120;
    // Receives the client's protocol messages (connection, TLS and header lines, never a body).
    std::function<void(const QString &)> protocolLog;
};

struct PurchaseRecordPostResult {
    // True when the exchange ended with an answer (or with the peer closing without one: status 0).
    bool ok = false;
    // The TLS set-up with the client certificate or the trusted roots failed.
    bool certificateProblem = false;
    int status = 0;
    QByteArray headers;
    QByteArray body;
    QString error;

    // The attempt's result code: the HTTP status, or -1 when the exchange failed.
    int resultCode() const;
};

// Posts one purchase-record request over HTTPS (TLS 1.2 or later, server certificate and host
// verified, client certificate from PEM), each on a new connection that is closed after it, so
// that no post is ever sent twice without the program knowing. One object per thread.
class PurchaseRecordPoster {
public:
    explicit PurchaseRecordPoster(PurchaseRecordPostOptions options);
    ~PurchaseRecordPoster();
    PurchaseRecordPoster(const PurchaseRecordPoster &) = delete;
    PurchaseRecordPoster &operator=(const PurchaseRecordPoster &) = delete;

    void setOptions(PurchaseRecordPostOptions options);
    const PurchaseRecordPostOptions &options() const { return m_options; }

    // The request text is sent as is (UTF-8).
    PurchaseRecordPostResult post(const QByteArray &request);

    static QString receptionPath() { return QStringLiteral("/v1/purchaseRecord/reception"); }
    static QByteArray contentType() { return QByteArrayLiteral("Application/json; charset=utf-8"); }
    // The full target address, empty when the base address is not a usable https address.
    static QString targetUrl(const QString &baseUrl);

private:
    PurchaseRecordPostOptions m_options;
    void *m_curl = nullptr;
};
