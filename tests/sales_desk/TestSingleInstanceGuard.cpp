#include "testsupport/TestRegistry.h"

#include "sales_desk/KestrelApplication.h"
#include "sales_desk/TSplashWindowForm.h"
#include "shared/LocalLineSocket.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SingleInstanceGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(SingleInstanceGuard::HandOver)

namespace {

// The processor time this process has used, in seconds.
double cpuSeconds()
{
    rusage used {};
    ::getrusage(RUSAGE_SELF, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
        + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

const char *const kHelperVariable = "KESTREL_GUARD_HELPER";
const char *const kFolderVariable = "KESTREL_GUARD_FOLDER";

// Starts this test program again as another process that runs one helper function.
void startHelper(QProcess &process, const QString &function, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHelperVariable), function);
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    process.setProcessEnvironment(env);
    process.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("TestSingleInstanceGuard"), function });
}

bool isHelper(const char *function)
{
    return qgetenv(kHelperVariable) == function;
}

// Sockets this process has open: a peer the guard forgot to close stays among them.
int openSocketCount()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        if (::readlink(link.constData(), target, sizeof target - 1) > 0
            && std::strncmp(target, "socket:", 7) == 0)
            ++count;
    }
    return count;
}

// What an older build of the program ran as its first instance: Qt's local server, answering "show".
class QtLocalFirstInstance : public QLocalServer {
public:
    explicit QtLocalFirstInstance(const QByteArray &answer)
    {
        setSocketOptions(QLocalServer::UserAccessOption);
        connect(this, &QLocalServer::newConnection, this, [this, answer] {
            while (QLocalSocket *socket = nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, socket, [socket, answer] {
                    if (!socket->canReadLine())
                        return;
                    if (socket->readLine() == "show\n")
                        socket->write(answer);
                    socket->disconnectFromServer();
                });
            }
        });
    }
};

} // namespace

class TestSingleInstanceGuard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path(); }

private slots:
    void firstThenSecond()
    {
        SingleInstanceGuard first(QStringLiteral("k"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QVERIFY(first.isListening());
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);

        SingleInstanceGuard second(QStringLiteral("k"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QVERIFY(!second.isListening());
        QCOMPARE(second.askFirstInstanceToShow(3000), SingleInstanceGuard::HandOver::Shown);
        QCOMPARE(asked.count(), 1);

        // A third start is also handed over while the first lives.
        SingleInstanceGuard third(QStringLiteral("k"), folder());
        QCOMPARE(third.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(third.askFirstInstanceToShow(3000), SingleInstanceGuard::HandOver::Shown);
        QCOMPARE(asked.count(), 2);
    }

    void nameFreeAgainAfterFirstEnds()
    {
        {
            SingleInstanceGuard first(QStringLiteral("again"), folder());
            QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        }
        SingleInstanceGuard next(QStringLiteral("again"), folder());
        QCOMPARE(next.start(), SingleInstanceGuard::Role::First);
        QVERIFY(next.isListening());
    }

    void socketIsForTheUserAlone()
    {
        SingleInstanceGuard first(QStringLiteral("mode"), folder());
        first.start();
        const QFile::Permissions others
            = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
        QCOMPARE(QFile::permissions(first.socketPath()) & others, QFile::Permissions());
    }

    void otherMessagesAreIgnored()
    {
        SingleInstanceGuard first(QStringLiteral("junk"), folder());
        first.start();
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("quit\n");
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(asked.count(), 0);
    }

    void lockHeldButNobodyListens()
    {
        // A first instance that hangs before it listens: the lock is taken, no socket answers.
        QLockFile held(folder() + QStringLiteral("/hung.lock"));
        QVERIFY(held.tryLock(0));
        SingleInstanceGuard second(QStringLiteral("hung"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(second.askFirstInstanceToShow(600), SingleInstanceGuard::HandOver::NoAnswer);
        QVERIFY(clock.elapsed() >= 500);
        QVERIFY(clock.elapsed() < 3000);
    }

    void firstInstanceThatNeverAnswers()
    {
        QLockFile held(folder() + QStringLiteral("/mute.lock"));
        QVERIFY(held.tryLock(0));
        QLocalServer mute; // accepts, reads nothing, says nothing
        QVERIFY(mute.listen(folder() + QStringLiteral("/mute.socket")));
        SingleInstanceGuard second(QStringLiteral("mute"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(second.askFirstInstanceToShow(600), SingleInstanceGuard::HandOver::NoAnswer);
    }

    void secondStartTellsUserWhenNoAnswer()
    {
        QLockFile held(folder() + QStringLiteral("/deVudu-Kestrel.lock"));
        QVERIFY(held.tryLock(0));
        QPointer<TSplashWindowForm> splash = new TSplashWindowForm;
        splash->showNow();
        bool splashVisibleAtMessage = true;
        QList<AppMessage> shown;
        const MessageAnswerer previous = SetMessageAnswerer([&](const AppMessage &message) {
            splashVisibleAtMessage = splash && splash->isVisible();
            shown << message;
            return MsgButton::OK;
        });
        SingleInstanceGuard second(QStringLiteral("deVudu-Kestrel"), folder());
        const bool first = StartAsFirstInstance(second, 500, splash.data());
        SetMessageAnswerer(previous);
        delete splash.data();
        QVERIFY(!first);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).caption, QStringLiteral("Kestrel - 警告"));
        QVERIFY(shown.at(0).text.contains(QStringLiteral("応答がありません")));
        QVERIFY(!splashVisibleAtMessage);
    }

    void handOverIsSilent()
    {
        ScriptedMessageAnswers answers;
        SingleInstanceGuard first(QStringLiteral("silent"), folder());
        QVERIFY(StartAsFirstInstance(first, 500));
        SingleInstanceGuard second(QStringLiteral("silent"), folder());
        QVERIFY(!StartAsFirstInstance(second, 3000));
        QVERIFY(answers.shown().isEmpty());
    }

    void secondProcessMakesFirstShow()
    {
        SingleInstanceGuard first(QStringLiteral("deVudu-Kestrel"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        QProcess second;
        startHelper(second, QStringLiteral("helperSecondStart"), folder());
        QVERIFY(second.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(asked.count(), 1);
    }

    void lockOfAnEndedProcessIsTakenOver()
    {
        QProcess holder;
        startHelper(holder, QStringLiteral("helperHoldLock"), folder());
        QVERIFY(holder.waitForStarted(5000));
        QByteArray output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += holder.readAllStandardOutput()).contains("holding"),
            (output + holder.readAllStandardError()).constData(), 20000);
        {
            SingleInstanceGuard whileHeld(QStringLiteral("deVudu-Kestrel"), folder());
            QCOMPARE(whileHeld.start(), SingleInstanceGuard::Role::Second);
        }
        holder.kill(); // ends without removing its lock file or socket
        QVERIFY(holder.waitForFinished(5000));
        QVERIFY(QFile::exists(folder() + QStringLiteral("/deVudu-Kestrel.lock")));
        SingleInstanceGuard next(QStringLiteral("deVudu-Kestrel"), folder());
        QCOMPARE(next.start(), SingleInstanceGuard::Role::First);
        QVERIFY(next.isListening());
    }

    void firstEndingWhileAskedLeavesSecondToRun()
    {
        QProcess holder;
        startHelper(holder, QStringLiteral("helperHoldLock"), folder());
        QVERIFY(holder.waitForStarted(5000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += holder.readAllStandardOutput()).contains("holding"), 20000);
        // The holder answers no "show" (it sleeps) and dies while the second start waits for it.
        QTimer::singleShot(300, &holder, [&holder] { holder.kill(); });
        ScriptedMessageAnswers answers;
        SingleInstanceGuard second(QStringLiteral("deVudu-Kestrel"), folder());
        QVERIFY(StartAsFirstInstance(second, 1500));
        QCOMPARE(second.role(), SingleInstanceGuard::Role::First);
        QVERIFY(second.isListening());
        QVERIFY(answers.shown().isEmpty());
        holder.waitForFinished(5000);
    }

    void closingInstanceIsWaitedFor_data()
    {
        QTest::addColumn<int>("endsAfterMs"); // -1: still closing when the wait is over
        QTest::addColumn<bool>("runs");
        QTest::newRow("ends in time") << 300 << true;
        QTest::newRow("still closing") << -1 << false;
    }
    void closingInstanceIsWaitedFor()
    {
        QFETCH(int, endsAfterMs);
        QFETCH(bool, runs);
        auto first = std::make_unique<SingleInstanceGuard>(QStringLiteral("closing"), folder());
        QCOMPARE(first->start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(first.get(), &SingleInstanceGuard::showRequested);
        first->setClosing(true);
        if (endsAfterMs >= 0)
            QTimer::singleShot(endsAfterMs, this, [&first] { first.reset(); });

        ScriptedMessageAnswers answers;
        SingleInstanceGuard second(QStringLiteral("closing"), folder());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(StartAsFirstInstance(second, 3000, nullptr, 1500), runs);
        QVERIFY(clock.elapsed() < 4000);
        // The closing window was never shown again.
        QCOMPARE(asked.count(), 0);
        if (runs) {
            QCOMPARE(second.role(), SingleInstanceGuard::Role::First);
            QVERIFY(second.isListening());
            QVERIFY(answers.shown().isEmpty());
        } else {
            QCOMPARE(answers.texts().size(), 1);
            QVERIFY(answers.texts().first().contains(QStringLiteral("終了処理中")));
        }
    }

    void closingInstanceAnswersClosing()
    {
        SingleInstanceGuard first(QStringLiteral("answers"), folder());
        first.start();
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        first.setClosing(true);
        SingleInstanceGuard second(QStringLiteral("answers"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(second.askFirstInstanceToShow(3000), SingleInstanceGuard::HandOver::Closing);
        QCOMPARE(asked.count(), 0);
        // Once it no longer listens, a later start learns at once that it has ended.
        first.stopListening();
        SingleInstanceGuard third(QStringLiteral("answers"), folder());
        QCOMPARE(third.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(third.askFirstInstanceToShow(300), SingleInstanceGuard::HandOver::NoAnswer);
    }

    void misbehavingPeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("leaves"); // closes right after sending; else the guard must drop it
        QTest::addColumn<int>("shows");
        QTest::newRow("connects and leaves") << QByteArray() << true << 0;
        QTest::newRow("leaves within a line") << QByteArray("sho") << true << 0;
        QTest::newRow("asks and leaves before the answer") << QByteArray("show\n") << true << 1;
        QTest::newRow("65 bytes without a newline") << QByteArray(65, 'x') << false << 0;
        QTest::newRow("a line past 64 bytes") << QByteArray(70, 'x') + "\n" << false << 0;
    }
    void misbehavingPeerIsDropped()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, leaves);
        QFETCH(int, shows);
        SingleInstanceGuard first(QStringLiteral("peer"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        const int socketsBefore = openSocketCount();
        {
            QLocalSocket peer;
            peer.connectToServer(first.socketPath());
            QVERIFY(peer.waitForConnected(2000));
            peer.write(sent);
            QVERIFY(sent.isEmpty() || peer.waitForBytesWritten(2000));
            if (!leaves) // well before the ten seconds a silent peer is given
                QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 3000);
        } // one that leaves is gone before the guard has even accepted it
        // The guard still serves the next start, and keeps no socket of the peer.
        SingleInstanceGuard second(QStringLiteral("peer"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(second.askFirstInstanceToShow(3000), SingleInstanceGuard::HandOver::Shown);
        QTRY_COMPARE(asked.count(), shows + 1);
        QTRY_COMPARE(openSocketCount(), socketsBefore);
    }

    void peerGoneBeforeTheAnswerEndsNothing()
    {
        QProcess first;
        startHelper(first, QStringLiteral("helperAnswersAPeerThatLeft"), folder());
        QVERIFY(first.waitForStarted(5000));
        QVERIFY(first.waitForFinished(20000));
        QVERIFY2(first.exitStatus() == QProcess::NormalExit, "killed, by SIGPIPE if the answer raised it");
        QCOMPARE(first.exitCode(), 0);
    }

    void peersAreServedApart()
    {
        SingleInstanceGuard first(QStringLiteral("apart"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        QLocalSocket slow;
        QLocalSocket quick;
        slow.connectToServer(first.socketPath());
        quick.connectToServer(first.socketPath());
        QVERIFY(slow.waitForConnected(2000));
        QVERIFY(quick.waitForConnected(2000));
        slow.write("sh");
        QVERIFY(slow.waitForBytesWritten(2000));
        quick.write("show\n");
        QByteArray quickAnswer;
        QTRY_COMPARE(quickAnswer += quick.readAll(), QByteArray("shown\n"));
        QCOMPARE(asked.count(), 1);
        // Half a line of one peer is neither lost nor mixed with the other's.
        QCOMPARE(slow.state(), QLocalSocket::ConnectedState);
        slow.write("ow\n");
        QByteArray slowAnswer;
        QTRY_COMPARE(slowAnswer += slow.readAll(), QByteArray("shown\n"));
        QCOMPARE(asked.count(), 2);
    }

    // With no descriptor left for an accepted socket, the waiting peer keeps the listening socket
    // readable: the guard neither spins on it nor loses it, and serves it once descriptors are free.
    void outOfDescriptorsNeitherSpinsNorLosesThePeer()
    {
        SingleInstanceGuard first(QStringLiteral("full"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(&first, &SingleInstanceGuard::showRequested);
        const std::unique_ptr<LocalLineSocket> peer = LocalLineSocket::connectTo(first.socketPath(), 64);
        QVERIFY(peer);
        QSignalSpy answered(peer.get(), &LocalLineSocket::lineReceived);
        QVERIFY(peer->write("show\n"));

        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit low = saved;
        low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096); // quick to fill
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<int> fillers;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        const int full = errno;
        const double cpuBefore = cpuSeconds();
        QTest::qWait(300);
        const double cpuUsed = cpuSeconds() - cpuBefore;
        const qsizetype askedWhileFull = asked.count();
        for (int fd : fillers)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);

        QCOMPARE(full, EMFILE);
        QCOMPARE(askedWhileFull, 0);
        QVERIFY2(cpuUsed < 0.15, qPrintable(QStringLiteral("%1 s of CPU in 0.3 s").arg(cpuUsed)));
        QTRY_COMPARE(asked.count(), 1);
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toByteArray(), QByteArray("shown\n"));
    }

    void silentPeerIsDroppedAfterTenSeconds()
    {
        SingleInstanceGuard first(QStringLiteral("quiet"), folder());
        QCOMPARE(first.start(), SingleInstanceGuard::Role::First);
        QLocalSocket peer;
        QElapsedTimer clock;
        clock.start();
        peer.connectToServer(first.socketPath());
        QVERIFY(peer.waitForConnected(2000));
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 15000);
        QVERIFY2(clock.elapsed() >= 9000, qPrintable(QString::number(clock.elapsed())));
    }

    void socketFileIsTheUsersWhateverTheUmask()
    {
        const mode_t previous = ::umask(0);
        SingleInstanceGuard first(QStringLiteral("umask"), folder());
        first.start();
        ::umask(previous);
        QVERIFY(first.isListening());
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(first.socketPath()).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
    }

    void endingClosesPeersAndRemovesSocket_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("destroyed") << QStringLiteral("destroy");
        QTest::newRow("stops listening") << QStringLiteral("stop");
        QTest::newRow("released") << QStringLiteral("release");
    }
    void endingClosesPeersAndRemovesSocket()
    {
        QFETCH(QString, how);
        auto first = std::make_unique<SingleInstanceGuard>(QStringLiteral("end"), folder());
        QCOMPARE(first->start(), SingleInstanceGuard::Role::First);
        const QString path = first->socketPath();
        const int socketsBefore = openSocketCount();
        QLocalSocket peer;
        peer.connectToServer(path);
        QVERIFY(peer.waitForConnected(2000));
        QTRY_COMPARE(openSocketCount(), socketsBefore + 2); // this end, and the guard's once it accepted
        if (how == QLatin1String("destroy"))
            first.reset();
        else if (how == QLatin1String("stop"))
            first->stopListening();
        else
            first->release();
        QVERIFY(!first || !first->isListening());
        QVERIFY(!QFile::exists(path));
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QTRY_COMPARE(openSocketCount(), socketsBefore - 1); // the listening socket is gone too
    }

    void answerOfAQtLocalServerIsRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<SingleInstanceGuard::HandOver>("handOver");
        QTest::newRow("shown") << QByteArray("shown\n") << SingleInstanceGuard::HandOver::Shown;
        QTest::newRow("closing") << QByteArray("closing\n") << SingleInstanceGuard::HandOver::Closing;
        QTest::newRow("closes without an answer") << QByteArray() << SingleInstanceGuard::HandOver::NoAnswer;
        QTest::newRow("an answer of another kind")
            << QByteArray("later\n") << SingleInstanceGuard::HandOver::NoAnswer;
    }
    void answerOfAQtLocalServerIsRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(SingleInstanceGuard::HandOver, handOver);
        QLockFile held(folder() + QStringLiteral("/older.lock"));
        QVERIFY(held.tryLock(0));
        QtLocalFirstInstance older(answer);
        QVERIFY(older.listen(folder() + QStringLiteral("/older.socket")));
        SingleInstanceGuard second(QStringLiteral("older"), folder());
        QCOMPARE(second.start(), SingleInstanceGuard::Role::Second);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(second.askFirstInstanceToShow(5000), handOver);
        QVERIFY(clock.elapsed() < 2000); // a close is an end, not a wait for the time to run out
    }

    // Run only as the other process of the tests above.
    void helperSecondStart()
    {
        if (!isHelper("helperSecondStart"))
            QSKIP("the second process of secondProcessMakesFirstShow");
        SingleInstanceGuard guard(QStringLiteral("deVudu-Kestrel"), qEnvironmentVariable(kFolderVariable));
        QCOMPARE(guard.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(guard.askFirstInstanceToShow(10000), SingleInstanceGuard::HandOver::Shown);
    }
    void helperAnswersAPeerThatLeft()
    {
        if (!isHelper("helperAnswersAPeerThatLeft"))
            QSKIP("the first instance of peerGoneBeforeTheAnswerEndsNothing");
        std::signal(SIGPIPE, SIG_DFL); // as in the programs, where nothing ignores it
        SingleInstanceGuard guard(QStringLiteral("gone"), qEnvironmentVariable(kFolderVariable));
        QCOMPARE(guard.start(), SingleInstanceGuard::Role::First);
        QSignalSpy asked(&guard, &SingleInstanceGuard::showRequested);
        // Asks and is gone before the guard has accepted it: the answer meets a closed socket.
        std::unique_ptr<LocalLineSocket> peer = LocalLineSocket::connectTo(guard.socketPath(), 64);
        QVERIFY(peer && peer->write("show\n"));
        peer.reset();
        QTRY_COMPARE(asked.count(), 1);
    }
    void helperHoldLock()
    {
        if (!isHelper("helperHoldLock"))
            QSKIP("the lock holder of lockOfAnEndedProcessIsTakenOver");
        SingleInstanceGuard guard(QStringLiteral("deVudu-Kestrel"), qEnvironmentVariable(kFolderVariable));
        QCOMPARE(guard.start(), SingleInstanceGuard::Role::First);
        std::printf("holding\n");
        std::fflush(stdout);
        QThread::sleep(60);
    }
};

KESTREL_TEST(TestSingleInstanceGuard)
#include "TestSingleInstanceGuard.moc"
