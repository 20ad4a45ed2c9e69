#include "shared/LocalLineSocket.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool localAddressOf(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

int newLocalStreamSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

} // namespace

LocalLineSocket::LocalLineSocket(int fd, int maxLine, QObject *parent)
    : QObject(parent)
    , m_fd(fd)
    , m_maxLine(maxLine)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalLineSocket::readAvailable);
}

LocalLineSocket::~LocalLineSocket()
{
    close();
}

std::unique_ptr<LocalLineSocket> LocalLineSocket::connectTo(const QString &path, int maxLine)
{
    sockaddr_un address;
    if (!localAddressOf(path, address))
        return nullptr;
    const int fd = newLocalStreamSocket();
    if (fd < 0)
        return nullptr;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    // A local connect does not wait: it is made, refused, or the listener's queue is full (EAGAIN),
    // and the caller tries again a little later.
    if (result != 0 && errno != EISCONN) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LocalLineSocket>(fd, maxLine);
}

int LocalLineSocket::listenAt(const QString &path)
{
    sockaddr_un address;
    if (!localAddressOf(path, address))
        return -1;
    const int fd = newLocalStreamSocket();
    if (fd < 0)
        return -1;
    // bind gives the new file the socket's mode (less the umask): set first, the file is never
    // open to others, not even for a moment.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (::listen(fd, 50) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return -1;
    }
    return fd;
}

int LocalLineSocket::acceptNext(int listenFd)
{
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // A peer that gave up while waiting in the queue is skipped.
        if (fd >= 0 || (errno != EINTR && errno != ECONNABORTED))
            return fd;
    }
}

bool LocalLineSocket::write(const QByteArray &data)
{
    qsizetype written = 0;
    while (m_fd >= 0 && written < data.size()) {
        // A peer that has gone is an error here, not a SIGPIPE that ends the program.
        const ssize_t n
            = ::send(m_fd, data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        if (n >= 0)
            written += n;
        else if (errno != EINTR)
            close(); // the lines are a few bytes: a full buffer means a peer that reads nothing
    }
    return written == data.size();
}

void LocalLineSocket::close()
{
    if (m_fd < 0)
        return;
    // Off before the descriptor is closed (its number may be reused at once); deleted later, as this
    // may run inside the notifier's own signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
}

void LocalLineSocket::readAvailable()
{
    char chunk[256];
    while (m_fd >= 0) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest of the line comes later
        if (n <= 0)
            return endWithoutLine(); // the peer closed or failed
        m_buffer.append(chunk, n);
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= m_maxLine || (end < 0 && m_buffer.size() > m_maxLine))
            return endWithoutLine(); // too long for a line of ours
        if (end >= 0) {
            m_notifier->setEnabled(false);
            emit lineReceived(m_buffer.left(end + 1)); // last: a handler may delete this socket
            return;
        }
    }
}

void LocalLineSocket::endWithoutLine()
{
    close();
    emit ended();
}
