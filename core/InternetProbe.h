#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// The internet reachability test. A check never waits on the network: it returns the result of the
// last finished probe and starts a new probe in a thread of its own when none is under way. A probe
// opens the configured address with the user agent "DIRIruzi"; any answer of the server counts as
// reachable. An empty address is "not configured": no request is made and nothing is concluded, so
// the check answers true (nothing holds sending back or shows the program offline because of it).
class InternetProbe : public QObject {
    Q_OBJECT

public:
    explicit InternetProbe(QObject *parent = nullptr);
    ~InternetProbe() override; // waits for a probe under way (at most the time-out)

    void setUrl(const QString &url);
    QString url() const;
    void setTimeout(std::chrono::milliseconds timeout) { m_timeoutMs = int(timeout.count()); }

    // Whether an address is set.
    bool configured() const;
    // The last result; starts a new probe unless one is running. True when not configured.
    bool check();
    bool lastResult() const { return m_lastResult; }
    bool probing() const { return m_running; }

    // One probe on the calling thread (never the main thread's job); true on any answer.
    static bool probeOnce(const QString &url, int timeoutMs);

signals:
    // Emitted (from the probe's thread) when a probe has finished.
    void finished(bool reachable);

private:
    void startProbe();

    mutable std::mutex m_mutex;
    QString m_url;
    std::atomic<int> m_timeoutMs { 5000 };
    std::atomic<bool> m_lastResult { false };
    std::atomic<bool> m_running { false };
    std::thread m_thread;
};
