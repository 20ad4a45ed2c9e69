#include "testsupport/TestRegistry.h"

#include "shared/FirebirdClient.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTest>

namespace {

// Whether a Firebird client is mapped into this process.
bool clientMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libfbclient");
}

} // namespace

// The Firebird client is loaded at its first use rather than linked, so that a start does not wait
// for it: the calls that load it, and those that must not.
class TestFirebirdClient : public QObject {
    Q_OBJECT

private slots:
    // Nothing this executable links brings the client along (the programs link the same libraries),
    // and shutting an engine down that was never loaded does not load it.
    void notLoadedWithTheProgram()
    {
        QVERIFY(!clientMapped());
        QVERIFY(!Fbclient::isLoaded());
        QCOMPARE(Fbclient::fb_shutdown(0, fb_shutrsn_app_stopped), 0);
        QVERIFY(!clientMapped());
        QVERIFY(!Fbclient::isLoaded());
    }

    // The end of a program whose only engine use was Qt's driver (an open that failed, here) still
    // shuts that engine down.
    void shutdownReachesTheClientTheDriverLoaded()
    {
        {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("driver only"));
            db.setDatabaseName(QDir::tempPath() + QStringLiteral("/no-such-folder/none.gdb"));
            QVERIFY(!db.open());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("driver only"));
        QVERIFY(clientMapped());
        QVERIFY(!Fbclient::isLoaded());
        QCOMPARE(Fbclient::fb_shutdown(0, fb_shutrsn_app_stopped), 0);
        QVERIFY(Fbclient::isLoaded());
    }

    void clientVersionThroughTheLoadedClient()
    {
        char version[256] = {};
        Fbclient::isc_get_client_version(version);
        QVERIFY(Fbclient::isLoaded());
        QVERIFY(clientMapped());
        QVERIFY2(QByteArray(version).contains("Firebird"), version);
        QVERIFY(Fbclient::problem().empty());
    }

    // A call through the loaded client reports the engine's own error and its text.
    void errorsComeFromTheClient()
    {
        ISC_STATUS_ARRAY status {};
        isc_db_handle handle = 0;
        QVERIFY(Fbclient::isc_detach_database(status, &handle) != 0);
        QCOMPARE(status[0], ISC_STATUS(isc_arg_gds));
        QCOMPARE(status[1], ISC_STATUS(isc_bad_db_handle));
        char text[512];
        const ISC_STATUS *vector = status;
        QVERIFY(Fbclient::fb_interpret(text, sizeof text, &vector) > 0);
        QVERIFY2(QByteArray(text).contains("handle"), text);
    }
};

KESTREL_TEST(TestFirebirdClient)
#include "TestFirebirdClient.moc"
