#include "shared/WarningSound.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <atomic>
#include <canberra.h>

namespace {

std::atomic<int> g_exclamations { 0 };
std::atomic<int> g_asterisks { 0 };

// The sound library and the sound layer it brings are loaded at the first sound, not with the program.
struct SoundLibrary {
    int (*create)(ca_context **) = nullptr;
    int (*changeProps)(ca_context *, ...) = nullptr;
    int (*play)(ca_context *, uint32_t, ...) = nullptr;

    bool load()
    {
        QLibrary library(QStringLiteral("canberra"), 0);
        create = reinterpret_cast<decltype(create)>(library.resolve("ca_context_create"));
        changeProps = reinterpret_cast<decltype(changeProps)>(library.resolve("ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(library.resolve("ca_context_play"));
        return create && changeProps && play; // the library stays loaded
    }
};

SoundLibrary g_sound;

// One context for the program's life; none when the library cannot make one, or when the program
// runs without a screen (offscreen), where nobody hears it and the sound layer only reports errors.
ca_context *soundContext()
{
    static ca_context *const context = [] {
        ca_context *made = nullptr;
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return made;
        if (!g_sound.load() || g_sound.create(&made) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        g_sound.changeProps(made, CA_PROP_APPLICATION_NAME, "Kestrel", nullptr);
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
    if (!context || g_sound.play(context, 0, CA_PROP_EVENT_ID, event, nullptr) != CA_SUCCESS)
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
