#include "shared/SingleInstanceGuard.h"

#include "shared/LocalLineSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");
constexpr int kMaxLine = 64;
constexpr int kAcceptRetryMs = 500;

QString userRuntimeFolder()
{
    // Qt makes this folder for the user alone (mode 0700) when the session gives none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_folder(folder.isEmpty() ? userRuntimeFolder() : folder)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

void SingleInstanceGuard::release()
{
    stopListening();
    if (m_lock)
        m_lock->unlock();
}

SingleInstanceGuard::Role SingleInstanceGuard::start()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is taken over only when its process has ended, never for its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_role = Role::First;
        listen();
    } else if (m_lock->error() == QLockFile::LockFailedError) {
        m_role = Role::Second;
    } else {
        m_role = Role::First; // no lock to be had: run all the same
        listen();
    }
    return m_role;
}

void SingleInstanceGuard::listen()
{
    stopListening();
    // Whoever holds the lock owns the name, so a socket file left here is stale.
    QFile::remove(socketPath());
    const int fd = LocalLineSocket::listenAt(socketPath());
    if (fd < 0)
        return;
    m_listener = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_listener.get(), &QSocketNotifier::activated, this, &SingleInstanceGuard::acceptWaiting);
}

void SingleInstanceGuard::stopListening()
{
    if (!m_listener)
        return;
    const int fd = int(m_listener->socket());
    m_listener.reset(); // and every peer still connected
    ::close(fd);
    QFile::remove(socketPath());
}

void SingleInstanceGuard::acceptWaiting()
{
    int fd;
    while (m_listener && (fd = LocalLineSocket::acceptNext(int(m_listener->socket()))) >= 0)
        serve(new LocalLineSocket(fd, kMaxLine, m_listener.get()));
    // Out of descriptors, the waiting peer stays queued and the socket stays readable: rather than
    // spin on it, look again in a while.
    if (m_listener && (errno == EMFILE || errno == ENFILE)) {
        m_listener->setEnabled(false);
        QTimer::singleShot(
            kAcceptRetryMs, m_listener.get(), [listener = m_listener.get()] { listener->setEnabled(true); });
    }
}

bool SingleInstanceGuard::lockIsFree() const
{
    QLockFile probe(lockPath());
    probe.setStaleLockTime(0);
    return probe.tryLock(0); // unlocked again when the probe ends
}

void SingleInstanceGuard::serve(LocalLineSocket *peer)
{
    connect(peer, &LocalLineSocket::ended, peer, &QObject::deleteLater);
    connect(peer, &LocalLineSocket::lineReceived, this, [this, peer](const QByteArray &line) {
        const QPointer<LocalLineSocket> alive(peer);
        if (line == kShow && m_closing) {
            peer->write(kClosing);
        } else if (line == kShow) {
            emit showRequested();
            if (!alive)
                return; // a handler stopped the listening
            peer->write(kShown);
        }
        peer->close();
        peer->deleteLater();
    });
    // A peer that never says anything does not keep its socket open.
    QTimer::singleShot(10000, peer, &QObject::deleteLater);
}

SingleInstanceGuard::HandOver SingleInstanceGuard::askFirstInstanceToShow(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto waitAWhile = [&](qint64 ms) {
        tick.start(int(std::max<qint64>(0, std::min(ms, deadline.remainingTime()))));
        loop.exec();
        tick.stop();
    };

    QByteArray answer;
    bool ended = false;
    // The first instance may still be starting: try again until it listens or time runs out.
    std::unique_ptr<LocalLineSocket> socket;
    while (!deadline.hasExpired() && !(socket = LocalLineSocket::connectTo(socketPath(), kMaxLine))) {
        if (lockIsFree())
            return HandOver::NoAnswer; // it has ended: nobody to ask
        waitAWhile(100);
    }
    if (!socket || !socket->write(kShow))
        return HandOver::NoAnswer;

    connect(socket.get(), &LocalLineSocket::lineReceived, &loop, [&](const QByteArray &line) {
        answer = line;
        loop.quit();
    });
    connect(socket.get(), &LocalLineSocket::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    while (answer.isEmpty() && !ended && !deadline.hasExpired())
        waitAWhile(deadline.remainingTime());
    if (answer == kShown)
        return HandOver::Shown;
    return answer == kClosing ? HandOver::Closing : HandOver::NoAnswer;
}

bool SingleInstanceGuard::waitForFirstToEnd(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    for (;;) {
        if (start() == Role::First)
            return true;
        if (deadline.hasExpired())
            return false;
        QTimer::singleShot(std::min<qint64>(100, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}
