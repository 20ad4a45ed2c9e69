/*
 * Loops on a worker thread: wait one interval, fetch the settings through the main thread, then
 * copy rows to headquarters unless paused. The settings, SendPause and ByShopDBID are used on the
 * worker alone and need no lock; the error text and the counters can be read from outside, so they
 * are guarded or atomic. A stop request is looked for in the wait, before the copy and, through a
 * callback, during it.
 */
#include "transmission/TkstlDBTransTh.h"

#include "core/CycleConnection.h"
#include "core/HeadquartersKeys.h"
#include "shared/AppError.h"

#include <QCoreApplication>
#include <QMetaObject>

TkstlDBTransTh::TkstlDBTransTh(DBTransThHost host, DBTransThOptions options, bool start)
    : m_host(std::move(host))
    , m_mainContext(std::make_unique<QObject>())
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("Kestrel_DBTrans"));
    if (start)
        this->start();
}

TkstlDBTransTh::~TkstlDBTransTh()
{
    // Stops the worker while the members that run() uses still exist; they are destroyed after
    // this body.
    FinishThreadExecution();
    // The worker may be waiting for a step on this thread: keep serving it until it ends.
    while (!wait(10))
        QCoreApplication::processEvents();
}

void TkstlDBTransTh::FinishThreadExecution()
{
    FTickEvent.set();
    requestInterruption();
}

QString TkstlDBTransTh::lastError() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

void TkstlDBTransTh::setLastError(const QString &text)
{
    const std::lock_guard lock(m_errorMutex);
    m_lastError = text;
}

bool TkstlDBTransTh::stopRequested() const
{
    return isInterruptionRequested() || FTickEvent.isSet();
}

void TkstlDBTransTh::run()
{
    try {
        while (!stopRequested()) {
            // The wait comes first, so with the default 10000 ms the first copy begins about ten
            // seconds after the thread starts.
            if (FTickEvent.wait(m_options.intervalMs))
                break;
            RefreshTransSettings();
            ++m_cycles;
            if (SendPause || stopRequested())
                continue;
            copyCycle();
        }
    } catch (...) {
        // The thread ends; the main window's watchdog makes a new one.
    }
}

void TkstlDBTransTh::RefreshTransSettings()
{
    DBTransSettings settings;
    const auto read = [&] {
        if (m_host.readSettings)
            settings = m_host.readSettings();
    };
    // A blocking queued call to the current thread would deadlock, so read runs directly there. In
    // the other case the worker stays blocked until read is done, which keeps the captured
    // reference to settings valid.
    if (m_mainContext->thread() == QThread::currentThread())
        read();
    else
        QMetaObject::invokeMethod(m_mainContext.get(), read, Qt::BlockingQueuedConnection);
    m_settings = settings;
    SendPause = settings.settingsWindowShown || !settings.hq.mainPc;
    ByShopDBID = HeadquartersKeys::shopKeyOffset(settings.hq.shopDbId).value_or(-1);
}

void TkstlDBTransTh::copyCycle()
{
    if (ByShopDBID < 0) {
        setLastError(HeadquartersKeys::kBadShopIdMessage);
        return;
    }
    if (m_settings.hq.server.isEmpty() || m_settings.hq.dataDbId.isEmpty()
        || m_settings.local.databaseName.isEmpty())
        return; // not configured: idle
    ConnectionTarget hq { {}, m_settings.hq.user, m_settings.hq.password };
    try {
        hq.databaseName = KestrelDatabase::headquartersName(m_settings.hq.server, m_settings.hq.dataDbId);
    } catch (const AppError &error) {
        setLastError(error.message());
        return;
    }
    // Both connections live for this cycle only.
    CycleConnection local(QStringLiteral("KestrelDBTransLocal"), m_settings.local);
    // The local side is tested first, so a failure there ends the cycle before headquarters is
    // contacted.
    if (!local.answers()) {
        setLastError(local.error());
        return;
    }
    CycleConnection server(QStringLiteral("KestrelDBTransHq"), hq);
    if (!server.answers()) {
        setLastError(server.error());
        return;
    }
    HeadquartersCopyOptions options = m_options.copy;
    // Replaces any callback that came with the options, so that FinishThreadExecution reaches a
    // pass already running.
    options.stopRequested = [this] { return stopRequested(); };
    try {
        const HeadquartersCopyResult result
            = HeadquartersCopy(local.database(), server.database(), ByShopDBID, options).CopyToServer();
        if (!result.lastError.isEmpty())
            setLastError(result.lastError);
    } catch (const AppError &error) {
        setLastError(error.message());
    }
    // Reached after an AppError too: this counts passes tried with both connections answering, not
    // successes. A clean pass leaves the earlier m_lastError in place.
    ++m_passes;
}
