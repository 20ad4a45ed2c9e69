#include "shared/WarningSound.h"

#include <QApplication>
#include <QGuiApplication>
#include <atomic>
#include <canberra.h>

namespace {

std::atomic<int> g_exclamations { 0 };
std::atomic<int> g_asterisks { 0 };

// One context for the program's life; none when the library cannot make one, or when the program
// runs without a screen (offscreen), where nobody hears it and the sound layer only reports errors.
ca_context *soundContext()
{
    static ca_context *const context = [] {
        ca_context *made = nullptr;
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return made;
        if (ca_context_create(&made) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Kestrel", nullptr);
        return made;
    }();
    return context;
}

} // namespace

void WarningBeep(SoundKind kind)
{
    const bool asterisk = kind == SoundKind::Asterisk;
    ++(asterisk ? g_asterisks : g_exclamations);
    ca_context *context = soundContext();
    const char *event = asterisk ? "dialog-information" : "dialog-warning";
    // Played asynchronously by the sound service; a desktop without one gets the plain beep.
    if (!context || ca_context_play(context, 0, CA_PROP_EVENT_ID, event, nullptr) != CA_SUCCESS)
        QApplication::beep();
}

int WarningBeepCount(SoundKind kind)
{
    return kind == SoundKind::Asterisk ? g_asterisks : g_exclamations;
}

void ResetWarningBeepCount()
{
    g_exclamations = 0;
    g_asterisks = 0;
}
