#include "core/StopEvent.h"

#include <QtGlobal>
#include <chrono>

void StopEvent::set()
{
    {
        const std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_condition.notify_all();
}

bool StopEvent::isSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_set;
}

bool StopEvent::wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_condition.wait_for(
        lock, std::chrono::milliseconds(qMax(0, timeoutMs)), [this] { return m_set; });
}
