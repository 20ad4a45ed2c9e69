#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private CUPS server on 127.0.0.1 for one test: cupsd with its own port and folders, and one raw
// queue whose device is a small backend of ours that keeps each job's document and options in a
// folder. The test process reaches it by CUPS_SERVER=server() (set before the first printer call:
// the CUPS library keeps the server it found first). It stops when the object ends.
class TestCupsServer {
public:
    struct Job {
        QByteArray document;
        QString options; // as the backend got them, e.g. "media=Custom.58x297mm sides=one-sided ..."
    };

    TestCupsServer();
    ~TestCupsServer();
    TestCupsServer(const TestCupsServer &) = delete;
    TestCupsServer &operator=(const TestCupsServer &) = delete;

    // Starts cupsd and waits until it listens; false (with error()) when it cannot.
    bool start();
    void stop();
    bool isRunning() const;

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString queueName() const { return QStringLiteral("kestrel-test"); }
    // The jobs the queue has delivered, in order.
    QList<Job> jobs() const;
    // Waits until at least `count` jobs were delivered.
    bool waitForJobs(int count, int timeoutMs = 10000) const;
    QString error() const { return m_error; }

private:
    bool writeFiles();
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};
