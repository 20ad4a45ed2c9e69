#pragma once

#include "core/KestrelSettingsValues.h"

#include <condition_variable>
#include <ibase.h>
#include <mutex>
#include <optional>
#include <thread>

// The embedded engine's first attach in a process takes most of a second: it looks for the ICU
// library by trying hundreds of names. This attaches this PC's own database once on a thread of its
// own (and the goods file after it) while the windows are built, so that the real connect finds the engine
// ready. It reports nothing and changes nothing: the real connect still reports its own failures where it
// always did.
class EmbeddedEngineWarmUp {
public:
    // Starts only when the settings name this PC's database, embedded, and the file exists.
    explicit EmbeddedEngineWarmUp(const DatabaseConnectionSettings &settings);
    ~EmbeddedEngineWarmUp(); // finishes and waits for the thread
    EmbeddedEngineWarmUp(const EmbeddedEngineWarmUp &) = delete;
    EmbeddedEngineWarmUp &operator=(const EmbeddedEngineWarmUp &) = delete;

    // The settings as the program's settings file holds them now, read without changing anything.
    // Nothing when it cannot be read: the settings window reports that, as it always did.
    static std::optional<DatabaseConnectionSettings> savedConnectionSettings();

    bool started() const { return m_thread.joinable(); }
    // Lets the attachments go, on the warm-up's own thread (the destructor waits for it). Call it
    // once the real connections are open.
    void finish();
    // finish() and waits for the thread.
    void stop();

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_finished = false;
};
