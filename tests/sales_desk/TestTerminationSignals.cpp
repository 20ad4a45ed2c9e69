/*
 * Starts the built program as a child process, sends it a signal, and checks how it ends and what
 * it leaves on disk. Each row prepares a database with one waiting record and settings that point
 * at local servers, starts the program, waits until its sender has started or posted, and only
 * then sends the signal. After the exit the test reads the settings, the layout and the database
 * again. The order matters: the test closes its database connection before the start and queries
 * again once the process is gone. The rows share one home folder, so files of an earlier row must
 * be removed first.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/KestrelProcess.h"
#include "testsupport/SignalMasks.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestHttpsServer.h"
#include "testsupport/TestRegistry.h"

#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "tests/transmission/PurchaseRecordSamples.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <memory>

using namespace PurchaseRecordSamples;

namespace {

// Ties the parts together: the record carries this number, the server picks its answers and counts
// its requests by it, and the accepted body returns it.
const QString kSendNo = QStringLiteral("20240401000000001");
const QString kAcceptedBody
    = QStringLiteral(R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"%1",)"
                     R"("proceduresId":"A","version":"1","checkDate":"20240102101112",)"
                     R"("result":"OK","receiveNo":"R0000000000000000001","details":[]})")
          .arg(kSendNo);

// The reachability probe's page: any answer will do.
class AnyAnswer : public QTcpServer {
public:
    AnyAnswer()
    {
        // One newConnection may stand for several waiting sockets, so the loop takes them until
        // none is left.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The answer goes out at the first bytes, without waiting for the whole
                    // request. The zero length and the close tell the client that nothing follows.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // disconnectFromHost still sends what is waiting to be written before it
                    // closes the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

} // namespace

// The real program ended by SIGTERM or SIGINT (a log-out, a shutdown, Ctrl+C): it closes as the close
// does, without its questions, and ends with exit code 0.
class TestTerminationSignals : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;

private slots:
    // One home for the class: the embedded engine keeps the lock folder of its first attachment.
    void initTestCase() { m_home = std::make_unique<FreshHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    // Leftovers would make later checks pass for the wrong reason: an old http.log ends the wait
    // for the sender at once, and old settings or layout files already hold the keys the close
    // should write. A file that does not exist is no error here, as the result of remove is
    // ignored.
    void init()
    {
        for (const QString &path : { DefaultDatabaseFolder() + QStringLiteral("/kstl.gdb"),
                 KestrelDataFolder() + QStringLiteral("/Kestrel.ini"), LayoutSettingsPath(),
                 KestrelDataFolder() + QStringLiteral("/http.log") })
            QFile::remove(path);
    }

    void endsLikeTheClose_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("duringPost");
        QTest::newRow("SIGTERM while the sender waits") << int(SIGTERM) << false;
        QTest::newRow("SIGINT while the sender waits") << int(SIGINT) << false;
        QTest::newRow("SIGTERM while the sender posts") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP while the sender posts") << int(SIGHUP) << true;
    }
    void endsLikeTheClose()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, duringPost);
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/kestrel");
        QVERIFY2(QFile::exists(program), qPrintable(program));

        TestHttpsServer peer;
        QVERIFY2(peer.start(), qPrintable(peer.error()));
        // The held answer keeps the post open while the test checks the signal masks and sends the
        // signal.
        peer.setAnswers(kSendNo, { { 201, kAcceptedBody.toUtf8(), false, 3000 } }); // holds its answer
        AnyAnswer probePage;
        // Without a port argument the system picks a free one; serverPort() reads it for the
        // settings below.
        QVERIFY(probePage.listen(QHostAddress::LocalHost));

        // A waiting record in the default database, which the program opens at start.
        auto kstl
            = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), QString(), DefaultDatabaseFolder());
        QVERIFY2(kstl->isValid(), qPrintable(kstl->error()));
        QVariantMap header = baseHeader();
        // Header and detail are joined by MASTER_SER 1, and the stored answer is looked up by the
        // same number at the end.
        header.insert(QStringLiteral("MASTER_SER"), qlonglong(1));
        header.insert(QStringLiteral("SENDNO"), kSendNo);
        QVERIFY2(kstl->insert(QStringLiteral("HEADER_TABLE"), header), qPrintable(kstl->error()));
        QVariantMap detail = baseDetail(1);
        detail.insert(QStringLiteral("DETAILS_SER"), qlonglong(1));
        detail.insert(QStringLiteral("MASTER_SER"), qlonglong(1));
        detail.insert(QStringLiteral("SENDNO"), kSendNo);
        QVERIFY2(kstl->insert(QStringLiteral("DETAILS_TABLE"), detail), qPrintable(kstl->error()));
        // Kept for the rows without a post, where the status must come out unchanged.
        const QString statusBefore
            = kstl->value(QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")).toString().trimmed();
        // The test lets go of the database before the program opens it.
        kstl->connection().close();

        const QString iniPath = KestrelDataFolder() + QStringLiteral("/Kestrel.ini");
        {
            IniFile ini(iniPath);
            ini.writeString(QStringLiteral("TaxFree_Info"), QStringLiteral("senderId"), kSender);
            ini.writeBool(QStringLiteral("DB"), QStringLiteral("ServerType1"), true);
            ini.writeString(
                QStringLiteral("DB"), QStringLiteral("ClientCert"), peer.certificates().clientPem());
            // The production address, its certificate authority and the online check all lead to
            // servers of this test on the local machine.
            ini.writeString(QStringLiteral("Endpoint"), QStringLiteral("Production"), peer.baseUrl());
            ini.writeString(
                QStringLiteral("Endpoint"), QStringLiteral("CAFile"), peer.certificates().caCertificate());
            ini.writeString(QStringLiteral("Endpoint"), QStringLiteral("OnlineCheck"),
                QStringLiteral("http://127.0.0.1:%1/").arg(probePage.serverPort()));
            ini.save();
        }

        QProcess kestrel;
        const QString runtime = m_home->path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(runtime));
        // Narrows the folder to its owner (0700), whatever mode mkpath gave it.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program's output appears in the test's own output, and no unread pipe can fill up
        // and block it.
        kestrel.setProcessChannelMode(QProcess::ForwardedChannels);
        StartKestrelProcess(kestrel, program, runtime);
        QVERIFY(kestrel.waitForStarted(10000));
        // Lets the waits below stop early when the program has already died, instead of running to
        // their full time.
        const auto ended = [&] { return kestrel.state() == QProcess::NotRunning; };

        // The sender opens its log when it starts, after the handlers are in place.
        const QString httpLog = KestrelDataFolder() + QStringLiteral("/http.log");
        // The second test of ended() is needed because the wait also succeeds when the program
        // ends.
        QVERIFY2(WaitUntil([&] { return QFile::exists(httpLog) || ended(); }, 20000) && !ended(),
            "the program did not start its sender");
        if (duringPost)
            QVERIFY2(WaitUntil([&] { return peer.requestCount(kSendNo) > 0 || ended(); }, 30000) && !ended(),
                "the sender did not post");
        // Every thread by now (the sender's, the copy's, the engine's) keeps the signals blocked, so
        // none is interrupted by them and no handler runs.
        const QStringList unblocked = SignalMasks::threadsNotBlocking(kestrel.processId());
        QVERIFY2(unblocked.isEmpty(), qPrintable(unblocked.join(QLatin1Char('\n'))));
        // 0 means only that the signal was sent, not that the program has acted on it.
        QCOMPARE(::kill(pid_t(kestrel.processId()), signalNumber), 0);

        const bool finished = WaitUntil(ended, 25000);
        // QVERIFY2 below leaves the test on failure, so the program is killed and waited for
        // first.
        if (!finished) {
            kestrel.kill();
            kestrel.waitForFinished(5000);
        }
        QVERIFY2(finished, "the program did not end");
        // QProcess reports CrashExit when a signal's default action ends the process. The exit
        // code has a meaning only after a normal exit, so this comes first.
        QCOMPARE(kestrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kestrel.exitCode(), 0);

        // Settings and layout written by the close.
        const IniFile ini(iniPath);
        QCOMPARE(ini.readString(QStringLiteral("TaxFree_Info"), QStringLiteral("senderId")), kSender);
        // The test never wrote shopName, so its presence shows that the program saved its
        // settings.
        QVERIFY(ini.valueExists(QStringLiteral("TaxFree_Info"), QStringLiteral("shopName")));
        QVERIFY(
            IniFile(LayoutSettingsPath()).valueExists(QStringLiteral("WINDOWS"), QStringLiteral("MainForm")));

        // The record is stored with its answer or still waiting, never half of it.
        const QString status
            = kstl->value(QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")).toString().trimmed();
        const int answers
            = kstl->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = 1"))
                  .toInt();
        kstl->connection().close();
        if (duringPost) {
            // A post that is already under way is finished: the held 201 must be stored, with
            // exactly one answer row.
            QCOMPARE(status, QStringLiteral("201"));
            QCOMPARE(answers, 1);
        } else {
            // A record that was still waiting keeps its old status and gets no answer row, so a
            // later start can send it.
            QCOMPARE(status, statusBefore);
            QCOMPARE(answers, 0);
        }
    }
};

KESTREL_TEST(TestTerminationSignals)
#include "TestTerminationSignals.moc"
