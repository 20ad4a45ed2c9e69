#pragma once

#include <thread>

// Connects the process to the desktop session's message bus on a thread of its own while the first
// windows are built. Qt's accessibility bridge connects to it when the first window shows, on the
// thread that builds the windows; without a session bus the message bus library then forks to try
// to start one, and the splash waited for that. Qt keeps one session connection for the process, so
// the bridge, and the colour scheme's look-up, find it made or being made.
class SessionBusWarmUp {
public:
    SessionBusWarmUp(); // needs the application object
    ~SessionBusWarmUp(); // waits for the thread
    SessionBusWarmUp(const SessionBusWarmUp &) = delete;
    SessionBusWarmUp &operator=(const SessionBusWarmUp &) = delete;

private:
    std::thread m_thread;
};
