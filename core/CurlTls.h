#pragma once

#include <QByteArray>
#include <curl/curl.h>

// Sets a libcurl handle to TLS 1.2 or later with the server's certificate and host name verified,
// against the system's roots and, when caFile names a PEM file, its roots too. caFile must stay
// alive until the transfer has ended.
void UseVerifiedTls(CURL *curl, const QByteArray *caFile);
