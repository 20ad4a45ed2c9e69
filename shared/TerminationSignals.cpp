#include "shared/TerminationSignals.h"

#include "shared/FirebirdClient.h"
#include "shared/FirebirdEnv.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void unblockInChild()
{
    UnblockTerminationSignals();
}

} // namespace

void BlockTerminationSignals()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    static const bool forkHandler = pthread_atfork(nullptr, nullptr, unblockInChild) == 0;
    (void)forkHandler;
}

void UnblockTerminationSignals()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool TerminationSignalsBlocked()
{
    sigset_t current;
    sigemptyset(&current);
    if (pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0)
        return false;
    return sigismember(&current, SIGTERM) == 1 && sigismember(&current, SIGINT) == 1
        && sigismember(&current, SIGHUP) == 1;
}

void RejectOpenDialogs()
{
    // A dialog opened from another is on top; each one closed ends its own exec() loop later, when
    // control returns to it, so the next one is found by what is still visible.
    QList<QWidget *> closed;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (closed.contains(modal))
            break; // it refused to close
        closed << modal;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
}

void EndProcessWithoutClose()
{
    ClearStaleErrno();
    Fbclient::fb_shutdown(5000, fb_shutrsn_app_stopped);
    std::fflush(nullptr);
    ::_exit(0);
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TerminationSignals::install()
{
    if (m_fd >= 0)
        return true;
    if (!TerminationSignalsBlocked())
        return false; // a handler-less signal would end the process before the reader saw it
    const sigset_t set = terminationSet();
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    return true;
}

void TerminationSignals::readSignals()
{
    QList<int> numbers;
    signalfd_siginfo info {};
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
        numbers << int(info.ssi_signo);
    // The last read ends with EAGAIN; what follows may go into the engine.
    ClearStaleErrno();
    for (int number : std::as_const(numbers))
        emit received(number);
}
