/*
 * Runs one HTTPS GET through libcurl, either on the calling thread with get() or on a thread of
 * its own with start(). curl calls onData() and onProgress() during the transfer; they store or
 * pass on the data and carry a wish to stop back to curl. The thread puts its result under the
 * mutex, clears m_running and then emits finished(), so a receiver of that signal reads the new
 * result. run() wraps start() in a local event loop for callers that need the answer at once.
 */
#include "maintenance/HttpsTransfer.h"

#include "core/CurlLibrary.h"
#include "core/CurlTls.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// What the curl callbacks see of one get() call. The pointers borrow its arguments and locals, so
// they hold only until easyPerform() returns; the flags tell get() which callback ended the
// transfer.
struct Call {
    const HttpsTransfer::Options *options = nullptr;
    const HttpsTransfer::Sink *sink = nullptr;
    const std::function<bool(qint64, qint64)> *progress = nullptr;
    HttpsTransfer::Result *result = nullptr;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool stopped = false;
};

// curl takes a return value other than the size it offered as a write error and ends the transfer;
// the flag set before returning 0 keeps the real cause.
size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto *call = static_cast<Call *>(user);
    const auto bytes = static_cast<qsizetype>(size * count);
    // Counted before the checks, so a refused block is included.
    call->result->received += bytes;
    if (call->sink && *call->sink) {
        if (!(*call->sink)(data, bytes)) {
            call->sinkFailed = true;
            return 0;
        }
    } else {
        // With maxBytes 1000 and 900 bytes held, a block of 200 is refused whole and the body
        // stays at 900.
        if (call->options->maxBytes > 0 && call->result->body.size() + bytes > call->options->maxBytes) {
            call->tooLarge = true;
            return 0;
        }
        call->result->body.append(data, bytes);
    }
    return size * count;
}

// A nonzero return makes curl abort. curl also calls this while no data arrives, so an abort is
// noticed during a stall.
int onProgress(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto *call = static_cast<Call *>(user);
    if (call->progress && *call->progress && !(*call->progress)(qint64(now), qint64(total))) {
        call->stopped = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpsTransfer::HttpsTransfer(QObject *parent)
    : QObject(parent)
{
}

HttpsTransfer::~HttpsTransfer()
{
    // The flag must be set before the join, or the destructor would wait for the whole download.
    m_abort = true;
    join();
}

void HttpsTransfer::join()
{
    // False for a thread never started or already joined. Destroying or replacing a std::thread
    // that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
}

bool HttpsTransfer::isHttpsUrl(const QString &url)
{
    // Tolerant: a blank in a quoted location is sent as %20.
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    return parsed.isValid() && parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !parsed.host().isEmpty();
}

HttpsTransfer::Result HttpsTransfer::get(
    const Options &options, const Sink &sink, const std::function<bool(qint64, qint64)> &progress)
{
    Result result;
    if (!isHttpsUrl(options.url)) {
        result.error = QStringLiteral("not an https address: ") + options.url;
        return result;
    }
    if (!options.caFile.isEmpty() && !QFileInfo(options.caFile).isReadable()) {
        result.error = QStringLiteral("root certificate file cannot be read: ") + options.caFile;
        return result;
    }
    InitCurlOnce();
    CURL *curl = Curl::easyInit();
    if (!curl) {
        result.error = QStringLiteral("no curl handle");
        return result;
    }
    Call call { &options, &sink, &progress, &result };
    const QByteArray url = QUrl(options.url.trimmed()).toEncoded();
    const QByteArray caFile = QFile::encodeName(options.caFile);
    // curl writes into this buffer during the transfer, so it must live as long as the handle.
    char errorText[CURL_ERROR_SIZE] = {};

    Curl::easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals for its timeouts, which is needed off the main thread.
    Curl::easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl::easySetopt(curl, CURLOPT_URL, url.constData());
    Curl::easySetopt(curl, CURLOPT_HTTPGET, 1L);
    Curl::easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    UseVerifiedTls(curl, &caFile);
    // The update list may move the installer; a redirect stays on https.
    Curl::easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Curl::easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl::easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    Curl::easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    // Together with the time below this limits stalls, not the total duration: a slow download may
    // go on as long as it keeps moving.
    Curl::easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl::easySetopt(curl, CURLOPT_LOW_SPEED_TIME, long(options.stallSeconds));
    Curl::easySetopt(curl, CURLOPT_WRITEFUNCTION, onData);
    Curl::easySetopt(curl, CURLOPT_WRITEDATA, &call);
    // curl leaves the progress callback off unless this is 0, and abort() works through that
    // callback.
    Curl::easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl::easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    Curl::easySetopt(curl, CURLOPT_XFERINFODATA, &call);

    const CURLcode code = Curl::easyPerform(curl);
    long status = 0;
    Curl::easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    Curl::easyCleanup(curl);

    result.status = int(status);
    if (code == CURLE_OK) {
        result.answered = true;
    } else {
        result.aborted = call.stopped;
        // The own flags come first, since curl would report both cases as a mere write error.
        if (call.tooLarge)
            result.error = QStringLiteral("answer larger than %1 bytes").arg(options.maxBytes);
        else if (call.sinkFailed)
            result.error = QStringLiteral("the answer could not be stored");
        else
            result.error = QString::fromUtf8(Curl::easyStrerror(code))
                + (errorText[0] ? QStringLiteral(": ") + QString::fromUtf8(errorText) : QString());
    }
    return result;
}

void HttpsTransfer::start(Options options, Sink sink)
{
    // Waits for an earlier transfer to end. Only then may m_abort be cleared, or an abort meant
    // for that transfer could be lost.
    join();
    m_abort = false;
    m_running = true;
    m_thread = std::thread([this, options = std::move(options), sink = std::move(sink)] {
        QElapsedTimer sinceLast;
        sinceLast.start();
        qint64 lastReceived = -1;
        const auto progress = [&](qint64 received, qint64 total) {
            if (m_abort)
                return false;
            // At an interval of 200 ms this gives at most five signals a second. The last bytes
            // may go unreported, so the end is told by finished(), not by received reaching total.
            if (received > 0 && received != lastReceived
                && sinceLast.elapsed() >= options.progressIntervalMs) {
                sinceLast.restart();
                lastReceived = received;
                // The lambda has the signal's name, so the signal needs this->.
                emit this->progress(received, total);
            }
            return true;
        };
        Result result = get(options, sink, progress);
        {
            std::lock_guard lock(m_mutex);
            m_result = std::move(result);
        }
        m_running = false;
        emit finished();
    });
}

HttpsTransfer::Result HttpsTransfer::run(Options options, Sink sink)
{
    QEventLoop loop;
    // The local loop is the receiver, so the connection goes away with it when run() returns.
    connect(this, &HttpsTransfer::finished, &loop, &QEventLoop::quit);
    start(std::move(options), std::move(sink));
    // The finished signal is queued to this thread, so it still reaches the loop when the
    // transfer ends between this check and exec().
    if (m_running)
        loop.exec();
    join();
    return result();
}

HttpsTransfer::Result HttpsTransfer::result() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}
