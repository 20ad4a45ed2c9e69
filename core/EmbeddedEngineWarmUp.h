#pragma once

#include "core/KestrelSettingsValues.h"

#include <ibase.h>
#include <optional>
#include <thread>
#include <vector>

// The embedded engine's first attach in a process takes most of a second: it looks for the ICU
// library by trying hundreds of names. This attaches this PC's own database once on a thread of its
// own (and the goods file after it) while the windows are built, so that the real connect finds the engine
// ready. It reports nothing and changes nothing: the real connect still reports its own failures where it
// always did.
class EmbeddedEngineWarmUp {
public:
    // Starts only when the settings name this PC's database, embedded, and the file exists.
    explicit EmbeddedEngineWarmUp(const DatabaseConnectionSettings &settings);
    ~EmbeddedEngineWarmUp();
    EmbeddedEngineWarmUp(const EmbeddedEngineWarmUp &) = delete;
    EmbeddedEngineWarmUp &operator=(const EmbeddedEngineWarmUp &) = delete;

    // The settings as the program's settings file holds them now, read without changing anything.
    // Nothing when it cannot be read: the settings window reports that, as it always did.
    static std::optional<DatabaseConnectionSettings> savedConnectionSettings();

    bool started() const { return m_thread.joinable(); }
    // Waits for the attach and detaches it. Call it once the real connections are open.
    void finish();

private:
    std::thread m_thread;
    std::vector<isc_db_handle> m_attachments; // filled by the thread, read after it has ended
};
