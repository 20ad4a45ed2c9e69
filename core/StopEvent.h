#pragma once

#include <condition_variable>
#include <mutex>

// A manual-reset event for a worker's stop request: set once (on any thread), every wait ends at
// once and every later wait returns at once.
class StopEvent {
public:
    void set();
    bool isSet() const;
    // True when set (at once or within timeoutMs), false on time-out.
    bool wait(int timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};
