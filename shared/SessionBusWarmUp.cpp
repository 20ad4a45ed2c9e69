#include "shared/SessionBusWarmUp.h"

#include <QDBusConnection>
#include <system_error>

SessionBusWarmUp::SessionBusWarmUp()
{
    try {
        m_thread = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
    } catch (const std::system_error &) {
        // No thread to spare: the first window connects, as it would without this.
    }
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
