#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A local HTTPS peer on 127.0.0.1 (tests/testsupport/https_test_server.py): TLS 1.2 or later only.
// As the purchase-record service it takes POSTs: client certificate of the test CA required, path
// and content type checked (404 and 415 otherwise), answers scripted per send number. As the
// maker's web endpoint it serves files to GETs by path, with a status per path, slowly on request.
// It also serves the Visit Japan Web key set at GET "/.well-known/jwks.json" with scripted answers.
// It stops when the object ends.
class TestHttpsServer {
public:
    struct Answer {
        int status = 201;
        QByteArray body;
        // Close the connection after reading the request, without any answer.
        bool drop = false;
        int delayMs = 0;
    };

    // A file served to GET requests for one path.
    struct File {
        QByteArray body;
        int status = 200;
        int chunkBytes = 0; // slow mode: sent in chunks of this size ...
        int chunkDelayMs = 0; // ... with this pause after each
        bool noLength = false; // no Content-Length: the end of the answer closes the connection
        int cutAfter = -1; // cut off: the whole length is announced, only this many bytes sent
        QString location; // sent as the Location header, for a redirect status
    };

    struct Request {
        int number = 0; // overall, from 1
        int sendNoCount = 0; // how many requests of this send number so far, this one included
        QString method; // "POST" or "GET"
        QString version; // of a GET: "HTTP/1.0" or "HTTP/1.1"
        QString path;
        QString contentType;
        QString clientSubject; // common name of the client certificate
        QString tlsVersion;
        QString sendNo;
        QByteArray body;
        QStringList headers;
        int answeredStatus = 0; // 0: dropped
    };

    struct Options {
        QStringList serverNames { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") };
        // Highest TLS version the server offers ("1.1" to test a peer stuck on old versions).
        QString maxTls;
        QString minTls = QStringLiteral("1.2");
        bool requireClientCertificate = true;
        // False: no client certificate is asked for at all (a public web server).
        bool askClientCertificate = true;
    };

    TestHttpsServer();
    explicit TestHttpsServer(Options options);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer &) = delete;
    TestHttpsServer &operator=(const TestHttpsServer &) = delete;

    // Makes the certificates and starts the server; false with error() when it cannot.
    bool start();
    void stop();

    int port() const { return m_port; }
    // "https://127.0.0.1:<port>", the base address without the reception path.
    QString baseUrl() const;
    const TestCertificates &certificates() const { return m_certificates; }
    TestCertificates &certificates() { return m_certificates; }
    QString folder() const { return m_dir.path(); }

    // Answers for requests without a scripted send number, by overall request number.
    void setDefaultAnswers(const QList<Answer> &answers);
    // Answers for one send number: its n-th request gets the n-th answer, the last one repeats.
    void setAnswers(const QString &sendNo, const QList<Answer> &answers);
    void clearAnswers();
    // Serves the file at the path ("/kestrel_update.html") from now on.
    void setFile(const QString &path, const File &file);
    void removeFile(const QString &path);
    // "https://127.0.0.1:<port>" + path
    QString url(const QString &path) const { return baseUrl() + path; }
    // Answers for GETs of the key set from now on: the n-th GET gets the n-th answer, the last one
    // repeats; none: 404. The count of GETs starts again.
    void setJwksAnswers(const QList<Answer> &answers);
    // GETs of the key set since the answers were last set or cleared.
    int jwksRequestCount() const;

    QList<Request> requests() const;
    int requestCount() const;
    int requestCount(const QString &sendNo) const;
    // Error texts of the TLS handshakes the server refused.
    QStringList refusedHandshakes() const;

    QString error() const { return m_error; }

    // Debian's python3, which has the packages the test peers use.
    static QString pythonProgram();
    // The options of a peer that asks no client certificate (the key-set service).
    static Options withoutClientCertificate();
    // An https address on 127.0.0.1 where nothing listens.
    static QString unusedAddress();

private:
    void writeScript();
    QList<QByteArray> logLines() const;
    int allJwksRequests() const;

    Options m_options;
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    QProcess m_process;
    int m_port = 0;
    QList<Answer> m_default;
    QMap<QString, QList<Answer>> m_bySendNo;
    QMap<QString, File> m_files;
    int m_fileCount = 0;
    QList<Answer> m_jwks;
    int m_jwksBase = 0; // GETs before the answers were set
    QString m_error;
};
