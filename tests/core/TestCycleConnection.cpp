/*
 * Follows CycleConnection from constructor to destructor: it takes a name and the database with
 * its account, answers() tells whether the attachment came up, error() why it did not, and
 * database() hands out the open connection. A cycle ends when its object leaves scope, so the
 * inner blocks and the order of declarations are part of the tests. The local tests rely on
 * initTestCase having prepared the embedded Firebird environment; the remote one starts a server
 * of its own for each row.
 */
#include "testsupport/TestRegistry.h"

#include "core/CycleConnection.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

// A worker's connection for one cycle leaves nothing behind: no connection name, no attachment,
// and what it left uncommitted is rolled back.
class TestCycleConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void endsWithItsCycle()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Firebird's monitoring tables are a snapshot that stays the same within a transaction, so
        // each count must be read in a new one to see attachments come and go.
        const auto attachments = [&db] {
            return db.value(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"))
                .toInt();
        };
        const int before = attachments();
        QString name;
        {
            CycleConnection cycle(QStringLiteral("TestCycle"), { db.path(), QStringLiteral("SYSDBA"), {} });
            QVERIFY2(cycle.answers(), qPrintable(cycle.error()));
            name = cycle.name();
            QVERIFY(QSqlDatabase::contains(name));
            QCOMPARE(attachments(), before + 1);
            // This handle and the query are declared after the cycle and so destroyed before it;
            // Qt warns that a connection is still in use when it is removed while copies of it
            // live.
            QSqlDatabase connection = cycle.database();
            QVERIFY(connection.transaction());
            QSqlQuery query(connection);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO note_table (note_name) VALUES ('left open')")));
        }
        QVERIFY(!QSqlDatabase::contains(name));
        QCOMPARE(attachments(), before);
        QCOMPARE(
            db.value(QStringLiteral("SELECT COUNT(*) FROM note_table WHERE note_name = 'left open'")).toInt(),
            0);
    }

    // A signal that interrupted a call on this thread leaves EINTR in errno; the engine's shared-file
    // open loops while errno reads so, and the attach, the monitoring read or the detach never return.
    void survivesAnInterruptedCallBefore()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString path = db.path();
        db.connection().close();
        // Polled by the main thread while the worker runs, hence atomic; answered is a plain bool
        // because it is read only after join().
        std::atomic<bool> done { false };
        bool answered = false;
        std::thread worker([&] {
            {
                // errno belongs to each thread, so it has to be set on the worker itself, right
                // before the attach.
                errno = EINTR;
                CycleConnection cycle(QStringLiteral("TestCycle"), { path, QStringLiteral("SYSDBA"), {} });
                answered = cycle.answers();
                // Set again for the detach, which runs as the block ends; done comes after the
                // block so that a detach that hangs is noticed too.
                errno = EINTR;
            }
            done = true;
        });
        for (int waited = 0; !done && waited < 30000; waited += 50)
            QThread::msleep(50);
        // A spinning worker can be neither joined nor left: join() would wait forever, and
        // destroying a joinable std::thread ends the process without a message. The limit is 600
        // waits of 50 ms, about 30 seconds.
        if (!done)
            qFatal("the engine spins after an interrupted call");
        worker.join();
        QVERIFY(answered);
    }

    void missingDatabaseSaysWhy()
    {
        CycleConnection cycle(QStringLiteral("TestCycle"),
            { QStringLiteral("/nonexistent/kstl.gdb"), QStringLiteral("SYSDBA"), {} });
        QVERIFY(!cycle.answers());
        QVERIFY(!cycle.error().isEmpty());
        // Settings that name no database at all must fail in the same way.
        CycleConnection unnamed(QStringLiteral("TestCycle"), {});
        QVERIFY(!unnamed.answers());
    }

    // A remote attachment goes encrypted with the SRP login, and a server that offers less is refused
    // with a message that says so.
    void remoteAttachmentNeedsEncryptionAndSrp_data()
    {
        QTest::addColumn<QString>("authServer");
        QTest::addColumn<QString>("wireCrypt");
        QTest::addColumn<QString>("refusal"); // the setting the message names; empty: connected
        QTest::newRow("encrypted, SRP")
            << QStringLiteral("Srp256, Srp") << QStringLiteral("Required") << QString();
        QTest::newRow("encryption offered, SRP")
            << QStringLiteral("Srp") << QStringLiteral("Enabled") << QString();
        QTest::newRow("no encryption")
            << QStringLiteral("Srp") << QStringLiteral("Disabled") << QStringLiteral("WireCrypt");
        QTest::newRow("no SRP") << QStringLiteral("Legacy_Auth") << QStringLiteral("Enabled")
                                << QStringLiteral("AuthServer");
    }
    void remoteAttachmentNeedsEncryptionAndSrp()
    {
        QFETCH(QString, authServer);
        QFETCH(QString, wireCrypt);
        QFETCH(QString, refusal);
        TestFirebirdServer server({ authServer, wireCrypt });
        QVERIFY2(server.start(), qPrintable(server.error()));
        std::unique_ptr<TestDatabase> remote;
        // Only a row that should connect needs a database file. The refused rows go without one,
        // so the message must name the setting to show that the refusal came from there. Declared
        // after the server, the database is destroyed before it.
        if (refusal.isEmpty()) {
            remote = std::make_unique<TestDatabase>(QStringLiteral("remote.gdb"),
                TestDatabase::Options {
                    {}, {}, TestDatabase::scriptText(QStringLiteral("kstl.sql")), &server });
            QVERIFY2(remote->isValid(), qPrintable(remote->error()));
        }
        CycleConnection cycle(QStringLiteral("TestRemote"),
            { server.databaseName(QStringLiteral("remote.gdb")), server.user(), server.password() });
        if (!refusal.isEmpty()) {
            QVERIFY(!cycle.answers());
            QVERIFY2(cycle.error().startsWith(QStringLiteral("データベースサーバー"))
                    && cycle.error().contains(refusal),
                qPrintable(cycle.error()));
            return;
        }
        QVERIFY2(cycle.answers(), qPrintable(cycle.error()));
        QSqlQuery query(cycle.database());
        QVERIFY(query.exec(QStringLiteral(
            "SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED'), MON$AUTH_METHOD FROM MON$ATTACHMENTS "
            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("TRUE"));
        // A prefix, since the first row offers both Srp256 and Srp and either may be the one
        // agreed on.
        QVERIFY2(query.value(1).toString().startsWith(QStringLiteral("Srp")),
            qPrintable(query.value(1).toString()));
    }
};

KESTREL_TEST(TestCycleConnection)
#include "TestCycleConnection.moc"
