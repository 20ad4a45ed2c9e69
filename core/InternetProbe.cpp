/*
 * Answers at once whether the internet was reachable at the last probe, while a thread of its own
 * makes the next request. check() starts that thread through startProbe(), and probeOnce() does
 * the blocking transfer. The address is guarded by the mutex; time-out, result and running flag
 * are atomics, so both threads can use them.
 */
#include "core/InternetProbe.h"

#include "core/CurlLibrary.h"
#include "core/CurlTls.h"

namespace {

// The first bytes of the page are answer enough: the transfer stops there.
size_t discardBody(char *, size_t, size_t, void *)
{
    // Taking fewer bytes than offered makes libcurl abort with a write error, which probeOnce()
    // expects.
    return 0;
}

} // namespace

InternetProbe::InternetProbe(QObject *parent)
    : QObject(parent)
{
}

InternetProbe::~InternetProbe()
{
    // The thread uses this object, and destroying a joinable std::thread would end the program.
    if (m_thread.joinable())
        m_thread.join();
}

void InternetProbe::setUrl(const QString &url)
{
    std::lock_guard lock(m_mutex);
    m_url = url.trimmed();
}

QString InternetProbe::url() const
{
    std::lock_guard lock(m_mutex);
    return m_url;
}

bool InternetProbe::configured() const
{
    return !url().isEmpty();
}

bool InternetProbe::check()
{
    if (!configured())
        return true;
    if (!m_running)
        startProbe();
    // False until the first probe has finished; a probe started just now shows only in a later
    // call.
    return m_lastResult;
}

void InternetProbe::startProbe()
{
    const QString address = url();
    if (address.isEmpty())
        return;
    // A finished thread stays joinable until joined, and assigning over a joinable one would end
    // the program.
    if (m_thread.joinable())
        m_thread.join(); // the last probe has finished: m_running is false
    m_running = true;
    const int timeoutMs = m_timeoutMs;
    m_thread = std::thread([this, address, timeoutMs] {
        const bool reachable = probeOnce(address, timeoutMs);
        // Stored before m_running is cleared, so whoever sees the probe ended also reads its
        // result.
        m_lastResult = reachable;
        m_running = false;
        emit finished(reachable);
    });
}

bool InternetProbe::probeOnce(const QString &url, int timeoutMs)
{
    if (url.isEmpty() || InitCurlOnce() != CURLE_OK)
        return false;
    CURL *curl = Curl::easyInit();
    if (!curl)
        return false;
    const QByteArray address = url.toUtf8();
    Curl::easySetopt(curl, CURLOPT_URL, address.constData());
    Curl::easySetopt(curl, CURLOPT_USERAGENT, "DIRIruzi");
    Curl::easySetopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    Curl::easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // Keeps libcurl from using signals for time-outs, which does not suit a program with several
    // threads.
    Curl::easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl::easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    Curl::easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl::easySetopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    Curl::easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl::easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl::easySetopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    const CURLcode result = Curl::easyPerform(curl);
    long status = 0;
    Curl::easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    Curl::easyCleanup(curl);
    // A stopped body gives an error code although the server answered; a status above 0 shows that
    // it did. A redirect or an error page therefore counts too.
    return result == CURLE_OK || status > 0;
}
