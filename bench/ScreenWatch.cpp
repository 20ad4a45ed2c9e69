/*
 * Times a program's start from the X server's side by following map, configure and damage events
 * on the root window and reading the covered pixels back. open() must succeed before watch(),
 * because it sets up the connection, the event subscriptions, the atoms and the clock offset that
 * watch() relies on. watch() launches the process through a callback, picks out its main window,
 * collects pictures stamped with server time, and then works backwards from a final read to find
 * where the content settled. Server stamps and the local monotonic clock meet through
 * m_clockOffsetMs, measured once at the end of open().
 */
#include "bench/ScreenWatch.h"

#include <QFile>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace {

// Whole milliseconds, with the nanosecond part truncated: 12 s and 345678901 ns give 12345.
int64_t monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A drawing this narrow is a text cursor blinking, not the window's content changing.
constexpr int kCursorWidth = 8;
constexpr int kCursorHeight = 64;

// Blocks for the server's answer. The 0 passed as only_if_exists makes the server create a missing
// atom, so a result of 0 means the request itself failed.
uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

bool ScreenWatch::open()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // xcb_connect reports the display's default screen as an index, while the setup data offers
    // only an iterator, so step forward that many times.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    m_root = screens.data->root;

    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!damage || !damage->present)
        return false;
    // Extension event codes are assigned by the server at run time, so the number to compare
    // against is built from the reported base.
    m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    // The Damage protocol expects the version to be negotiated before its other requests. Only the
    // exchange matters here, so the reply is freed unread.
    std::free(xcb_damage_query_version_reply(m_connection,
        xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));

    // Selecting this on the root delivers map and configure events for its direct children,
    // whichever client owns them.
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    // Every drawing anywhere on the screen, each with the server's time.
    m_damage = xcb_generate_id(m_connection);
    xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);

    m_atomPid = internAtom(m_connection, "_NET_WM_PID");
    m_atomType = internAtom(m_connection, "_NET_WM_WINDOW_TYPE");
    m_atomNormal = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_NORMAL");
    m_atomSplash = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_SPLASH");
    m_atomMarker = internAtom(m_connection, "KESTREL_BENCH_CLOCK");

    // An input-only window that is never mapped: it draws nothing, so it adds no damage, and
    // serves only to receive property changes for the clock measurement.
    m_probeWindow = xcb_generate_id(m_connection);
    const uint32_t probeEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_probeWindow, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeEvents);
    xcb_flush(m_connection);
    // Needs the probe window and the marker atom created above, and consumes events while it
    // waits.
    m_clockOffsetMs = serverClockOffsetMs();
    return !xcb_connection_has_error(m_connection);
}

ScreenWatch::~ScreenWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Takes nine samples and keeps the one with the shortest round trip, since its midpoint can be off
// by the least. With before 1000, after 1004 and a stamp of 5002, the offset is 5002 - 1002 =
// 4000.
int64_t ScreenWatch::serverClockOffsetMs()
{
    // A property change is stamped with the server's time; the round trip brackets it.
    int64_t best = 0;
    int64_t bestRoundTrip = -1;
    for (int round = 0; round < 9; ++round) {
        const int64_t before = monotonicMs();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_probeWindow, m_atomMarker,
            XCB_ATOM_CARDINAL, 32, 1, &round);
        xcb_flush(m_connection);
        uint32_t stamp = 0;
        // Events other than the probe's are freed and lost here, so this must not run while
        // watch() is collecting.
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            // The top bit of response_type marks events sent by another client; masking it leaves
            // the plain event code.
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t *>(event)->window == m_probeWindow;
            if (found)
                stamp = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (found)
                break;
        }
        const int64_t after = monotonicMs();
        const int64_t offset = int64_t(stamp) - (before + after) / 2;
        if (bestRoundTrip < 0 || after - before < bestRoundTrip) {
            bestRoundTrip = after - before;
            best = offset;
        }
    }
    return best;
}

// Costs up to two server round trips per window. A window without a process id property is
// rejected, while one without a type property still counts as the main window.
bool ScreenWatch::isMainWindowOf(uint32_t window, qint64 pid)
{
    const auto property = [&](uint32_t atom) {
        return xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom, XCB_ATOM_ATOM, 0, 16), nullptr);
    };
    xcb_get_property_reply_t *pidReply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_atomPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    // The length check comes before the read, because a missing property yields a reply with no
    // value.
    bool ours = pidReply && xcb_get_property_value_length(pidReply) == 4
        && *static_cast<uint32_t *>(xcb_get_property_value(pidReply)) == uint32_t(pid);
    std::free(pidReply);
    if (!ours)
        return false;
    // The main window is of the normal kind (or of none); a frameless splash is of the splash kind and,
    // for older window managers, of the normal kind as well.
    xcb_get_property_reply_t *typeReply = property(m_atomType);
    bool normal = true;
    if (typeReply && xcb_get_property_value_length(typeReply) >= 4) {
        const auto *types = static_cast<uint32_t *>(xcb_get_property_value(typeReply));
        const int count = xcb_get_property_value_length(typeReply) / 4;
        // A list of normal alone passes; normal plus splash fails, and so does a list holding
        // neither, such as a dialog's.
        normal = std::find(types, types + count, m_atomNormal) != types + count
            && std::find(types, types + count, m_atomSplash) == types + count;
    }
    std::free(typeReply);
    return normal;
}

// Reads from the root rather than the window, so the result is what is visible there, including
// anything lying on top. Returns an empty array when the server gives no image.
QByteArray ScreenWatch::readScreen(const QRect &area)
{
    xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()), int16_t(area.y()),
            uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    QByteArray pixels;
    if (reply) {
        pixels = QByteArray(
            reinterpret_cast<const char *>(xcb_get_image_data(reply)), xcb_get_image_data_length(reply));
        std::free(reply);
    }
    return pixels;
}

// Finds the bounding box of all differing pixels and accepts it if it fits a text cursor.
// Differences in columns 100 to 107 span 7 and pass the width test; 100 to 108 span 8 and fail.
// Arrays of different size, as after a resize, never match.
bool ScreenWatch::sameButCursor(const QByteArray &a, const QByteArray &b, int width)
{
    if (a.size() != b.size() || width <= 0)
        return false;
    const auto *p = reinterpret_cast<const uint32_t *>(a.constData());
    const auto *q = reinterpret_cast<const uint32_t *>(b.constData());
    const qsizetype count = a.size() / 4;
    int left = width, right = -1, top = -1, bottom = -1;
    for (qsizetype i = 0; i < count; ++i) {
        // Only the low 24 bits are compared, so a difference in the top byte of a pixel is
        // ignored.
        if ((p[i] & 0xffffff) == (q[i] & 0xffffff))
            continue;
        const int x = int(i % width), y = int(i / width);
        left = std::min(left, x);
        right = std::max(right, x);
        // Pixels are scanned row by row, so the first difference fixes the top and the latest one
        // the bottom.
        if (top < 0)
            top = y;
        bottom = y;
    }
    // right stays -1 when no pixel differed.
    return right < 0 || (right - left < kCursorWidth && bottom - top < kCursorHeight);
}

ScreenWatch::Result ScreenWatch::watch(
    const std::function<qint64(qint64 &startedNs)> &start, int quietMs, int timeoutMs)
{
    Result result;
    // What the previous program drew or unmapped is no part of this one's start.
    xcb_flush(m_connection);
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);

    qint64 startedNs = 0;
    const qint64 pid = start(startedNs);
    if (pid <= 0)
        return result;
    const int64_t startedMs = startedNs / 1000000;
    // The subtraction is done in 32 bits because server time wraps. If the start maps to
    // 4294967290 and the stamp is 14, the difference is 20 ms; a stamp from before the start comes
    // out negative.
    const auto sinceStart = [&](uint32_t serverTime) {
        return double(int32_t(serverTime - uint32_t(startedMs + m_clockOffsetMs)));
    };
    const bool debug = qEnvironmentVariableIsSet("KESTREL_SCREENWATCH_DEBUG");

    uint32_t window = 0;
    QRect geometry;
    // Set when the covered area may look different from the last read, cleared just before the
    // next read.
    bool dirty = false;
    bool drawn = false;
    uint32_t lastDrawn = 0;
    int64_t lastChange = monotonicMs();
    std::vector<Picture> pictures;

    // Takes ownership of the event and frees it.
    const auto handle = [&](xcb_generic_event_t *event) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // The first match is kept for the whole run. Override-redirect windows, such as menus
            // and tooltips, are skipped before the property round trips.
            if (!window && !map->override_redirect && isMainWindowOf(map->window, pid)) {
                window = map->window;
                xcb_get_geometry_reply_t *g
                    = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
                if (g)
                    geometry = QRect(g->x, g->y, g->width, g->height);
                std::free(g);
                dirty = true;
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (window && configure->window == window) {
                geometry = QRect(configure->x, configure->y, configure->width, configure->height);
                dirty = true;
                lastChange = monotonicMs();
            }
        } else if (type == m_damageEvent) {
            const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const QRect area(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
            if (window && area.intersects(geometry)) {
                if (!drawn)
                    result.firstPictureMs = sinceStart(damage->timestamp);
                drawn = true;
                lastDrawn = damage->timestamp;
                dirty = true;
                // A cursor-sized drawing still leads to a new picture but does not restart the
                // quiet period, otherwise a blinking cursor would hold off the end until the
                // timeout.
                if (area.width() > kCursorWidth || area.height() > kCursorHeight)
                    lastChange = monotonicMs();
                if (debug)
                    std::fprintf(stderr, "  damage %6.1f ms  %d,%d %dx%d\n", sinceStart(damage->timestamp),
                        area.x(), area.y(), area.width(), area.height());
            }
        }
        std::free(event);
    };

    const int fd = xcb_get_file_descriptor(m_connection);
    const int64_t deadline = monotonicMs() + timeoutMs;
    while (monotonicMs() < deadline && !xcb_connection_has_error(m_connection)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            handle(event);
        if (dirty && window && !geometry.isEmpty()) {
            // Cleared before the read, so that a drawing handled after it sets the flag again and
            // causes another read.
            dirty = false;
            QByteArray pixels = readScreen(geometry);
            // What came in before the read's answer is in this picture too.
            while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection))
                handle(event);
            if (drawn && pictures.size() < 400)
                pictures.push_back(Picture { lastDrawn, std::move(pixels) });
            // Go round again without sleeping, as the events just handled may have made the area
            // dirty once more.
            continue;
        }
        // Quiet counts only once a picture exists; a window that is slow to appear is waited for
        // until the deadline.
        if (!pictures.empty() && monotonicMs() - lastChange >= quietMs)
            break;
        pollfd wait { fd, POLLIN, 0 };
        // The 20 ms limit lets the quiet and deadline checks run even when no event arrives.
        poll(&wait, 1, 20);
    }
    if (pictures.empty())
        return result;

    // The first picture from which on every later one is the settled one.
    const QByteArray settled = readScreen(geometry);
    if (const QByteArray dump = qgetenv("KESTREL_SCREENWATCH_DUMP"); !dump.isEmpty()) {
        // Counts dumping runs within this process, so that successive calls write different file
        // names.
        static int run = 0;
        ++run;
        for (size_t i = 0; i < pictures.size(); ++i) {
            QFile file(QStringLiteral("%1/run%2-%3-%4ms-%5x%6.bgra")
                           .arg(QString::fromLocal8Bit(dump))
                           .arg(run)
                           .arg(i)
                           .arg(sinceStart(pictures[i].lastDrawn))
                           .arg(geometry.width())
                           .arg(geometry.height()));
            if (file.open(QIODevice::WriteOnly))
                file.write(pictures[i].pixels);
        }
    }
    // Walks back from the newest picture while it matches the final read. If pictures 3 and 4 of 0
    // to 4 match and 2 does not, first ends at 3, even if picture 0 also matched.
    size_t first = pictures.size();
    while (first > 0 && sameButCursor(pictures[first - 1].pixels, settled, geometry.width()))
        --first;
    // Not even the last picture matched: settledMs stays -1, while firstPictureMs keeps its value.
    if (first == pictures.size())
        return result; // still changing when the time was up
    result.settledMs = sinceStart(pictures[first].lastDrawn);
    result.pictures = int(pictures.size());
    result.geometry = geometry;
    return result;
}
