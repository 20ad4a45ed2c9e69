#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server on 127.0.0.1 for one test: its own port, security database with a
// test SYSDBA password, and data folder. It stops when the object ends.
class TestFirebirdServer {
public:
    // What the server offers its clients; by default what the programs require.
    struct Options {
        QString authServer = QStringLiteral("Srp256, Srp");
        QString wireCrypt = QStringLiteral("Required");
    };

    TestFirebirdServer();
    explicit TestFirebirdServer(Options options);
    ~TestFirebirdServer();
    TestFirebirdServer(const TestFirebirdServer &) = delete;
    TestFirebirdServer &operator=(const TestFirebirdServer &) = delete;

    // Starts the server and waits until it listens; false (with error()) when it cannot.
    bool start();
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("SYSDBA"); }
    QString password() const { return QStringLiteral("kestrel-test-pw"); }
    QString dataFolder() const;
    // "127.0.0.1/port:<data folder>/<file name>", the form a client opens.
    QString databaseName(const QString &fileName) const;
    // The same path without host, for the embedded engine of the test process.
    QString databasePath(const QString &fileName) const;
    // Names a file of the data folder by an alias in the server's databases.conf, as the
    // headquarters names its databases ("KSTL_<id>"). Call before start(); false when it cannot.
    bool addAlias(const QString &alias, const QString &fileName);
    // Runs isql-fb with the script on stdin against the server; false with error() on failure.
    bool runScript(const QString &script, const QString &database = {});
    QString error() const { return m_error; }

private:
    QProcessEnvironment serverEnvironment() const;

    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};
