/*
 * Runs a Firebird server as a child process, with everything it uses below one temporary folder:
 * root for configuration and engine links, data for databases, lock for lock files. start() writes
 * the configuration, creates the security database if there is none and tries up to five ports.
 * Clients then use databaseName() with user() and password(), as runScript() does through isql-fb.
 * addAlias() only adds to a file in root, which the server finds there.
 */
#include "TestFirebirdServer.h"

#include "LocalServerProcess.h"
#include "shared/FirebirdEnv.h"

#include <QDir>
#include <QFile>

TestFirebirdServer::TestFirebirdServer() = default;

TestFirebirdServer::TestFirebirdServer(Options options)
    : m_options(std::move(options))
{
}

TestFirebirdServer::~TestFirebirdServer()
{
    stop();
}

QString TestFirebirdServer::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/data");
}

QString TestFirebirdServer::databasePath(const QString &fileName) const
{
    return dataFolder() + QLatin1Char('/') + fileName;
}

QString TestFirebirdServer::databaseName(const QString &fileName) const
{
    // Uses the port of the latest attempt in start(); a name taken before that carries port 0.
    return QStringLiteral("%1/%2:%3").arg(host()).arg(m_port).arg(databasePath(fileName));
}

// Used for both isql-fb and the server, so that they read the same firebird.conf and share one
// lock folder. ISC_USER and ISC_PASSWORD would act as default credentials from the developer's
// shell, so they are taken out.
QProcessEnvironment TestFirebirdServer::serverEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_dir.path() + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_dir.path() + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.path() + QStringLiteral("/lock"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

bool TestFirebirdServer::start()
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path() + QStringLiteral("/root");
    QDir().mkpath(root);
    QDir().mkpath(dataFolder());
    QDir().mkpath(m_dir.path() + QStringLiteral("/lock"));
    const QString engine = FirebirdEngineFolder();
    // FIREBIRD points to root instead of the installed folder, so the engine's own parts must be
    // found there. On a later start the links already exist, and link() leaves them alone.
    for (const char *name : { "plugins", "intl", "firebird.msg", "plugins.conf" })
        QFile::link(
            engine + QLatin1Char('/') + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));

    // Retry with another port when the one picked was taken in the meantime.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLocalPort();
        const QString security = databasePath(QStringLiteral("security.fdb"));
        QFile conf(root + QStringLiteral("/firebird.conf"));
        // Truncate matters because each attempt writes the file again with its new port.
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = conf.errorString();
            return false;
        }
        // The first arg() fills %1 with the number; the second fills %2 to %4 together, so a
        // percent sign in the path is not taken for a place mark.
        conf.write(QStringLiteral("ServerMode = Super\n"
                                  "RemoteServicePort = %1\n"
                                  "RemoteBindAddress = 127.0.0.1\n"
                                  "SecurityDatabase = %2\n"
                                  "AuthServer = %3\n"
                                  "UserManager = Srp\n"
                                  "WireCrypt = %4\n")
                       .arg(m_port)
                       .arg(security, m_options.authServer, m_options.wireCrypt)
                       .toUtf8());
        // Closing flushes the text to disk before isql-fb and the server read it.
        conf.close();

        // Done once: later attempts and later starts keep the file with its user.
        if (!QFile::exists(security)) {
            // The engine of isql-fb (embedded, by path) creates the security database and its SYSDBA.
            QProcess isql;
            isql.setProcessEnvironment(serverEnvironment());
            isql.start(QStringLiteral("isql-fb"), { QStringLiteral("-q") });
            isql.write(QStringLiteral("create database '%1' user 'SYSDBA';\n"
                                      "create user SYSDBA password '%2';\ncommit;\n")
                           .arg(security, password())
                           .toUtf8());
            // The end of input is what makes isql-fb finish; without it the wait below would run
            // into its limit.
            isql.closeWriteChannel();
            if (!isql.waitForFinished(60000) || !QFile::exists(security)) {
                m_error = QStringLiteral("security database: ") + QString::fromLocal8Bit(isql.readAll());
                return false;
            }
        }

        m_server.setProcessEnvironment(serverEnvironment());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("/usr/sbin/firebird"), {});
        // A program that cannot be launched will not do better on another port, so this ends the
        // loop.
        if (!m_server.waitForStarted(10000)) {
            m_error = m_server.errorString();
            return false;
        }
        if (WaitUntilListening(m_server, m_port, 15000))
            return true;
        // Read the output first, then stop, so that the next attempt starts from an idle QProcess.
        m_error = QString::fromLocal8Bit(m_server.readAll());
        stop();
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("the server did not listen");
    return false;
}

void TestFirebirdServer::stop()
{
    StopServerProcess(m_server, 10000);
}

bool TestFirebirdServer::isRunning() const
{
    return m_server.state() == QProcess::Running;
}

// With -bail isql-fb stops at the first error and exits with a code other than 0, which is how a
// failed statement is noticed. Without a database name the script has to connect or create one
// itself.
bool TestFirebirdServer::runScript(const QString &script, const QString &database)
{
    QProcess isql;
    QStringList args { QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), user(),
        QStringLiteral("-password"), password() };
    if (!database.isEmpty())
        args << databaseName(database);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), args);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(isql.readAll());
        return false;
    }
    return true;
}

bool TestFirebirdServer::addAlias(const QString &alias, const QString &fileName)
{
    const QString root = m_dir.path() + QStringLiteral("/root");
    // The folder may not exist yet, because aliases are added before start() makes it. Append
    // keeps earlier aliases, and start() does not write this file. A line reads like "KSTL_7 =
    // /tmp/x/data/kstl.gdb".
    QDir().mkpath(root);
    QFile conf(root + QStringLiteral("/databases.conf"));
    if (!conf.open(QIODevice::Append))
        return false;
    conf.write(QStringLiteral("%1 = %2\n").arg(alias, databasePath(fileName)).toUtf8());
    return true;
}
