#pragma once

#include "core/KestrelDatabase.h"
#include "core/KestrelSettingsValues.h"
#include "core/StopEvent.h"
#include "core/WorkerThread.h"
#include "transmission/HeadquartersCopy.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// What the copy thread reads on the main thread before each cycle.
struct DBTransSettings {
    bool settingsWindowShown = false; // the copy pauses while the settings window is shown
    HeadquartersSettings hq;
    ConnectionTarget local; // the main window's local connection: database name and account
};

// The main window's side of the copy thread; runs on the thread that made it while the worker waits.
struct DBTransThHost {
    std::function<DBTransSettings()> readSettings;
};

struct DBTransThOptions {
    int intervalMs = 10000;
    HeadquartersCopyOptions copy; // batch size and test seams; stopRequested is the thread's own
};

// The background copy of the purchase records and answers to the headquarters database: every
// interval, on the main PC and with the settings window closed, it opens its local and its
// headquarters connection, runs one copy pass and closes both again, so that between cycles it
// holds no attachment. Failures are silent; the next cycle tries again. It starts when it is made.
class TkstlDBTransTh : public WorkerThread {
    Q_OBJECT

public:
    explicit TkstlDBTransTh(DBTransThHost host, DBTransThOptions options = {}, bool start = true);
    ~TkstlDBTransTh() override;

    // Sets the stop event and requests the end: the wait ends at once, a pass ends between rows.
    void FinishThreadExecution() override;

    // Thread-safe snapshots for tests: passes run, and the last failure's text.
    int passes() const { return m_passes; }
    int cycles() const { return m_cycles; }
    QString lastError() const;

protected:
    void run() override;

private:
    bool stopRequested() const;
    // Blocking call on the main thread: the settings, SendPause and ByShopDBID.
    void RefreshTransSettings();
    // Opens both connections, runs CopyToServer and closes them.
    void copyCycle();
    void setLastError(const QString &text);

    DBTransThHost m_host;
    std::unique_ptr<QObject> m_mainContext; // lives on the thread that made the copy thread
    DBTransThOptions m_options;
    StopEvent FTickEvent;
    DBTransSettings m_settings;
    bool SendPause = false;
    qint64 ByShopDBID = -1; // the shop key offset; -1: no usable shop id
    std::atomic<int> m_passes { 0 };
    std::atomic<int> m_cycles { 0 };
    mutable std::mutex m_errorMutex;
    QString m_lastError;
};
