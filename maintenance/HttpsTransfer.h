#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// One HTTPS GET with libcurl: https only (redirects too), TLS 1.2 or later, the server's certificate
// and host name verified against the system's roots and [Endpoint] CAFile. The transfer runs in a
// thread of its own; the window never waits on the network, a caller with dialogs may wait for it in
// a local event loop (run()).
class HttpsTransfer : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QString caFile; // extra trusted roots (PEM); empty: the system's alone
        int connectTimeoutMs = 30000;
        int stallSeconds = 60; // a transfer that moves less than one byte a second this long fails
        qint64 maxBytes = 0; // answers kept in memory stop above this; 0: no limit
        int progressIntervalMs = 200;
    };
    struct Result {
        bool answered = false; // the server gave a complete answer with a status
        int status = 0;
        bool aborted = false; // abort() ended it
        QString error; // why it failed, for logs and tests; never shown
        QByteArray body; // without a sink
        qint64 received = 0;
        // Answered with 200.
        bool ok() const { return answered && status == 200; }
    };
    // Receives the answer's data (on the transfer's thread); false stops the transfer as failed.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    explicit HttpsTransfer(QObject *parent = nullptr);
    ~HttpsTransfer() override; // aborts a transfer under way and waits for its end

    static bool isHttpsUrl(const QString &url);
    // The GET on the calling thread (never the main thread); progress returns false to abort.
    static Result get(const Options &options, const Sink &sink,
        const std::function<bool(qint64 received, qint64 total)> &progress);

    // Starts the GET in its thread; without a sink the answer is kept in result().body.
    void start(Options options, Sink sink = {});
    // Starts the GET and waits for it in a local event loop.
    Result run(Options options, Sink sink = {});
    void abort() { m_abort = true; }
    bool running() const { return m_running; }
    // The last finished transfer's result.
    Result result() const;

signals:
    // From the transfer's thread, a few times a second; total is 0 when the server sent no length.
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void join();

    mutable std::mutex m_mutex;
    Result m_result;
    std::atomic<bool> m_abort { false };
    std::atomic<bool> m_running { false };
    std::thread m_thread;
};
