#include "testsupport/TestRegistry.h"

#include "sales_desk/KestrelApplication.h"
#include "sales_desk/TSplashWindowForm.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SingleInstanceGuard.h"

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
#include <memory>

namespace {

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

    // Run only as the other process of the tests above.
    void helperSecondStart()
    {
        if (!isHelper("helperSecondStart"))
            QSKIP("the second process of secondProcessMakesFirstShow");
        SingleInstanceGuard guard(QStringLiteral("deVudu-Kestrel"), qEnvironmentVariable(kFolderVariable));
        QCOMPARE(guard.start(), SingleInstanceGuard::Role::Second);
        QCOMPARE(guard.askFirstInstanceToShow(10000), SingleInstanceGuard::HandOver::Shown);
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
