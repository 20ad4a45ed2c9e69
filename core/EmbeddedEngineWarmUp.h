#pragma once

#include "core/KestrelDatabase.h"
#include "core/KestrelSettingsValues.h"

#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QSqlDriver;

// The embedded engine's first attach in a process is slow, and every attach writes the file's
// header before it returns. This opens this PC's database and goods file, through drivers of the
// program's own kind, on a thread of its own while the windows are built; the real connect takes
// each one whose file and account it would open itself (takeOpened) and opens the others as it
// always did, failures and their messages included. What is not taken is let go on the thread.
// Before it hands the database's attachment over, it prepares there the statements the start runs
// first (and drops them): the engine then has the descriptions of the tables they read in its cache,
// which each first statement on a table would load on the thread that builds the windows.
class EmbeddedEngineWarmUp {
public:
    // Starts only when the settings name this PC's database, embedded, and the file exists.
    explicit EmbeddedEngineWarmUp(
        const DatabaseConnectionSettings &settings, const QStringList &firstStatements = {});
    ~EmbeddedEngineWarmUp(); // finishes and waits for the thread
    EmbeddedEngineWarmUp(const EmbeddedEngineWarmUp &) = delete;
    EmbeddedEngineWarmUp &operator=(const EmbeddedEngineWarmUp &) = delete;

    // The settings as the program's settings file holds them now, read without changing anything.
    // Nothing when it cannot be read: the settings window reports that, as it always did.
    static std::optional<DatabaseConnectionSettings> savedConnectionSettings();

    // The open driver of `target` from the warm-up that runs now (on the calling thread, which owns
    // it from here), after waiting for its opens; nullptr when none opened that target.
    static QSqlDriver *takeOpened(const ConnectionTarget &target);

    bool started() const { return m_thread.joinable(); }
    // Lets what was not taken go, on the warm-up's own thread (the destructor waits for it).
    void finish();
    // finish() and waits for the thread.
    void stop();

private:
    struct Attachment {
        ConnectionTarget target;
        // Made on the warm-up's thread for the thread that made the warm-up, which deletes it.
        QSqlDriver *driver = nullptr;
        QStringList statements; // prepared once open
        bool opened = false;
        bool taken = false;
    };
    QSqlDriver *take(const ConnectionTarget &target);

    std::vector<Attachment> m_attachments;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_opened = false; // the thread has tried every open
    bool m_finished = false;
};
