#include "core/TerminationSignals.h"

#include "shared/FirebirdEnv.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals { SIGTERM, SIGINT };

std::atomic<int> g_writeEnd { -1 };
int g_readEnd = -1;
std::array<struct sigaction, kSignals.size()> g_previous {};

void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    const int fd = g_writeEnd.load();
    if (fd >= 0)
        (void)::write(fd, &number, 1); // a full pipe already holds a request to end
    errno = saved;
}

// The client installs its handlers at its first attachment, also a failed one; an empty name fails
// at once and opens nothing.
void letFirebirdInstallItsHandlers()
{
    ISC_STATUS_ARRAY status {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, "", &db, 0, nullptr) == 0)
        isc_detach_database(status, &db);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int writeEnd = g_writeEnd.exchange(-1);
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

bool TerminationSignals::install()
{
    if (m_installed)
        return true;
    if (g_writeEnd.load() >= 0)
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    letFirebirdInstallItsHandlers();
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_installed = true;
    return true;
}

void TerminationSignals::readPipe()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(g_readEnd, numbers, sizeof numbers);
    // The signal interrupted this thread's wait and left EINTR in errno; the close that follows goes
    // into the engine.
    ClearStaleErrno();
    for (ssize_t i = 0; i < count; ++i)
        emit received(numbers[i]);
}
