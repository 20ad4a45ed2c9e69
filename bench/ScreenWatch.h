#pragma once

#include <QByteArray>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

// Watches the X server as a user's eyes would, from outside the program timed: which window of a
// given process is its main window (mapped, of the normal kind, not the splash), every drawing into
// the screen area it covers (the Damage extension, one report per drawing with the server's time),
// and what that area shows after each batch of drawings (read back from the screen).
class ScreenWatch {
public:
    struct Result {
        double firstPictureMs = -1; // the main window's first drawing reached the screen
        double settledMs = -1; // from here on the window showed what it shows once the start is over
        int pictures = 0; // batches of drawings read back
        QRect geometry; // the main window on the screen
    };

    // Connects to $DISPLAY; false when there is no display or it lacks the Damage extension.
    bool open();
    ~ScreenWatch();

    // Runs `start` (which starts the process, sets the monotonic clock of its start and returns its pid)
    // and watches until the process's main window has not changed for `quietMs` beyond a text cursor's
    // blink, or `timeoutMs` passed. Times are milliseconds after the start; negative when the window
    // never showed or never settled.
    Result watch(
        const std::function<qint64(qint64 &startedNs)> &start, int quietMs = 1500, int timeoutMs = 20000);

private:
    struct Picture {
        uint32_t lastDrawn; // server time of the last drawing this picture holds
        QByteArray pixels;
    };

    bool isMainWindowOf(uint32_t window, qint64 pid);
    QByteArray readScreen(const QRect &area);
    // Server time (milliseconds, wrapping) minus the monotonic clock in milliseconds.
    int64_t serverClockOffsetMs();
    static bool sameButCursor(const QByteArray &a, const QByteArray &b, int width);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_probeWindow = 0;
    uint8_t m_damageEvent = 0;
    uint32_t m_damage = 0;
    uint32_t m_atomPid = 0, m_atomType = 0, m_atomNormal = 0, m_atomSplash = 0, m_atomMarker = 0;
    int64_t m_clockOffsetMs = 0;
};
