/*
 * Covers the life of a test server: choosing its port, waiting until it answers, and ending it.
 */
#include "LocalServerProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

int FreeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool WaitUntilListening(const QProcess &server, int port, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        // Each try uses a new socket and waits up to 200 ms. The server sees the successful try as
        // a client that connects and leaves at once.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void StopServerProcess(QProcess &server, int graceMs)
{
    if (server.state() == QProcess::NotRunning)
        return;
    // A polite request first, so the server can clean up.
    server.terminate();
    if (!server.waitForFinished(graceMs)) {
        server.kill();
        server.waitForFinished(5000);
    }
}
