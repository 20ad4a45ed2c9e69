#include "testsupport/SignalMasks.h"
#include "testsupport/TestRegistry.h"

#include "shared/RunAndCaptureOutput.h"
#include "shared/TerminationSignals.h"

#include <QDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the test with the three signals blocked in this thread, as the programs run, and puts the
// mask back afterwards.
class BlockedHere {
public:
    BlockedHere() { pthread_sigmask(SIG_BLOCK, nullptr, &m_saved), BlockTerminationSignals(); }
    ~BlockedHere() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }

private:
    sigset_t m_saved {};
};

} // namespace

// The termination signals are read on the event loop and interrupt nothing; the programs that
// this process starts get them unblocked, so a gbak or openssl can still be ended.
class TestBlockedSignals : public QObject {
    Q_OBJECT

private slots:
    void blockedInThreadsMadeAfter()
    {
        BlockedHere blocked;
        QVERIFY(TerminationSignalsBlocked());
        bool inThread = false;
        std::thread([&] { inThread = TerminationSignalsBlocked(); }).join();
        QVERIFY(inThread);
    }

    void readOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void readOnTheEventLoop()
    {
        QFETCH(int, signalNumber);
        BlockedHere blocked;
        TerminationSignals reader;
        QVERIFY(reader.install());
        QSignalSpy received(&reader, &TerminationSignals::received);
        // To this thread: another thread of the test program may have it unblocked. The programs
        // themselves are sent it as a whole (TestStartupSignals, TestTerminationSignals).
        QCOMPARE(pthread_kill(pthread_self(), signalNumber), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
    }

    void refusedWhenNotBlocked()
    {
        sigset_t saved;
        pthread_sigmask(SIG_BLOCK, nullptr, &saved);
        UnblockTerminationSignals();
        TerminationSignals reader;
        QVERIFY(!reader.install()); // the signal would end the process before it could be read
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }

    void childrenGetThemUnblocked()
    {
        BlockedHere blocked;
        // QProcess::start, which does not fork through the C library on every kernel.
        RunOptions options;
        options.timeoutMs = 10000;
        const RunResult run
            = RunAndCaptureOutput(QStringLiteral("cat"), { QStringLiteral("/proc/self/status") }, options);
        QVERIFY(run.started);
        QCOMPARE(SignalMasks::blockedOfTheThree(run.output), 0ULL);

        // A detached start (Pantrix from the goods-button window) forks through the C library.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("status"));
        QVERIFY(QProcess::startDetached(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("cat /proc/self/status > '%1.part' && mv '%1.part' '%1'").arg(out) }));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(SignalMasks::blockedOfTheThree(QString::fromLatin1(file.readAll())), 0ULL);
    }

    // A signal while a dialog waits: the reader closes it, as Escape would.
    void openDialogsRejected()
    {
        QDialog outer;
        QDialog inner(&outer);
        int outerResult = -1;
        int innerResult = -1;
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, &inner, [&] { RejectOpenDialogs(); });
            innerResult = inner.exec();
        });
        QTimer::singleShot(10000, &outer, [&] { outer.done(42); }); // a hang fails, not blocks
        outerResult = outer.exec();
        QCOMPARE(innerResult, int(QDialog::Rejected));
        QCOMPARE(outerResult, int(QDialog::Rejected));
    }
};

KESTREL_TEST(TestBlockedSignals)
#include "TestBlockedSignals.moc"
