#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

// One end of a local (AF_UNIX) stream socket that reads a single line of at most `maxLine` bytes:
// the short talks of SingleInstanceGuard, in plain POSIX calls, so that the programs need no Qt
// Network and the libraries it loads at start. A QLocalSocket or QLocalServer at the other end is
// the same kind of socket.
class LocalLineSocket : public QObject {
    Q_OBJECT

public:
    // Takes over `fd`, a connected socket in non-blocking mode.
    LocalLineSocket(int fd, int maxLine, QObject *parent = nullptr);
    ~LocalLineSocket() override;

    // Connected to the socket file at `path`, or null when nobody accepts there just now.
    static std::unique_ptr<LocalLineSocket> connectTo(const QString &path, int maxLine);
    // A listening socket at `path` in place of any file there, reachable by this user alone;
    // -1 when it cannot be made.
    static int listenAt(const QString &path);
    // The next waiting connection of a listening socket, non-blocking; -1 when none waits.
    static int acceptNext(int listenFd);

    // Sends all of `data`; false, and closed, when the peer has gone.
    bool write(const QByteArray &data);
    void close();
    bool isOpen() const { return m_fd >= 0; }

signals:
    // The first line, with its newline. Nothing is read after it.
    void lineReceived(const QByteArray &line);
    // The peer ended or failed, or sent a line longer than the limit; the socket is closed.
    void ended();

private:
    void readAvailable();
    void endWithoutLine();

    int m_fd = -1;
    int m_maxLine = 0;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
};
