#pragma once

#include <QByteArray>

#include <curl/curl.h>

// The rules every HTTPS exchange of ours follows on a curl handle: https only, no redirects, TLS 1.2
// or later, the server's certificate and host name verified, and the roots of `caFile` (PEM; empty:
// none) added to the system's. `caFile` must live until the transfer has ended.
void UseVerifiedTls(CURL *curl, const QByteArray *caFile);

// curl_global_init, once per process: a failure (no libcurl) is not kept, a success is.
CURLcode InitCurlOnce();

class QString;

// `path` below the base address, fully encoded; empty when the base address is not a usable https
// address with a host.
QString HttpsUrlBelow(const QString &baseUrl, const QString &path);
