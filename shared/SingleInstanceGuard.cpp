#include "shared/SingleInstanceGuard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");
constexpr int kMaxLine = 64;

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
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whoever holds the lock owns the name, so a socket file left here is stale.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath()))
        return;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

void SingleInstanceGuard::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    QLocalServer::removeServer(socketPath());
    m_server.reset();
}

bool SingleInstanceGuard::lockIsFree() const
{
    QLockFile probe(lockPath());
    probe.setStaleLockTime(0);
    return probe.tryLock(0); // unlocked again when the probe ends
}

void SingleInstanceGuard::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLine)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(kMaxLine + 1);
        if (line == kShow && m_closing) {
            socket->write(kClosing);
            socket->flush();
        } else if (line == kShow) {
            emit showRequested();
            socket->write(kShown);
            socket->flush();
        }
        socket->disconnectFromServer();
    });
    // A peer that never says anything does not keep its socket open.
    QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
}

SingleInstanceGuard::HandOver SingleInstanceGuard::askFirstInstanceToShow(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    QByteArray answer;
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::connected, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains('\n'))
            loop.quit();
    });

    auto waitAWhile = [&](int ms) {
        tick.start(std::max(0, std::min<int>(ms, int(deadline.remainingTime()))));
        loop.exec();
        tick.stop();
    };

    // The first instance may still be starting: try again until it listens or time runs out.
    while (!deadline.hasExpired()) {
        socket.connectToServer(socketPath());
        if (socket.state() == QLocalSocket::ConnectingState)
            waitAWhile(int(deadline.remainingTime()));
        if (socket.state() == QLocalSocket::ConnectedState)
            break;
        socket.abort();
        if (lockIsFree())
            return HandOver::NoAnswer; // it has ended: nobody to ask
        waitAWhile(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return HandOver::NoAnswer;

    socket.write(kShow);
    socket.flush();
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        waitAWhile(int(deadline.remainingTime()));
    answer += socket.readAll();
    if (answer.startsWith(kShown))
        return HandOver::Shown;
    return answer.startsWith(kClosing) ? HandOver::Closing : HandOver::NoAnswer;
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
