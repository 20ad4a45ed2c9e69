/*
 * Drives a supervisor of two worker threads through real QThreads whose main loop is a flag poll.
 * Each test hands the supervisor a factory that builds and starts a worker, then calls
 * createThreads, watchdog or stopThreads from the main thread. The workers and the test share one
 * string list, and its order shows which thread was told to finish and when its final call was
 * served. That final call blocks the worker until the main thread handles it, so whoever waits for
 * a worker must keep events running.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/WorkerThreadSupervisor.h"

#include <QPointer>
#include <QTest>
#include <atomic>

namespace {

// A worker that runs until it is told to finish, or ends at once when asked to.
class SupervisedWorker : public WorkerThread {
public:
    explicit SupervisedWorker(QStringList *log, const QString &name, QObject *mainObject = nullptr)
        : m_log(log)
        , m_name(name)
        , m_mainObject(mainObject)
    {
    }
    // Waits here because run() uses this class's members, which are gone once the base destructor
    // starts. The finish flag must already be set, or the wait never ends.
    ~SupervisedWorker() override { wait(); }

    // Only raises the flag and returns; the thread is still running then and may yet make its last
    // call.
    void FinishThreadExecution() override
    {
        m_log->append(m_name + QStringLiteral(" finish"));
        m_finish = true;
    }
    void endNow() { m_finish = true; }

protected:
    void run() override
    {
        // The flag is looked at every 5 ms, so a stop request takes effect with a short delay.
        while (!m_finish)
            msleep(5);
        // A last synchronous call into the main thread, as the sender makes to update the window.
        if (m_mainObject)
            QMetaObject::invokeMethod(
                m_mainObject, [this] { m_log->append(m_name + QStringLiteral(" last call")); },
                Qt::BlockingQueuedConnection);
    }

private:
    QStringList *m_log;
    QString m_name;
    QObject *m_mainObject;
    // Atomic since one thread sets it while the worker reads it without a lock.
    std::atomic<bool> m_finish { false };
};

} // namespace

class TestWorkerThreadSupervisor : public QObject {
    Q_OBJECT

    QStringList m_log;
    int m_made = 0;

    WorkerThreadSupervisor::Factory factory(const QString &name)
    {
        // The worker is started before it is handed over, so isRunning() holds right after
        // createThreads().
        return [this, name]() -> std::unique_ptr<WorkerThread> {
            ++m_made;
            auto worker = std::make_unique<SupervisedWorker>(&m_log, name, this);
            worker->start();
            return worker;
        };
    }

private slots:
    void init()
    {
        m_log.clear();
        m_made = 0;
    }

    void noFactoryNoThread()
    {
        WorkerThreadSupervisor::setDefaultSenderFactory({});
        WorkerThreadSupervisor::setDefaultCopyFactory({});
        WorkerThreadSupervisor supervisor;
        supervisor.createThreads();
        supervisor.watchdog();
        QVERIFY(!supervisor.sender());
        QVERIFY(!supervisor.copy());
    }

    void registeredFactoryIsUsedAfterwards()
    {
        WorkerThreadSupervisor supervisor;
        // Registered after the supervisor was made, as a thread class may be.
        WorkerThreadSupervisor::setDefaultSenderFactory(factory(QStringLiteral("sender")));
        supervisor.createThreads();
        // The default is static and the factory captures this object, so it is taken back before
        // later tests can meet it.
        WorkerThreadSupervisor::setDefaultSenderFactory({});
        QVERIFY(supervisor.sender() && supervisor.sender()->isRunning());
        QVERIFY(!supervisor.copy());
        supervisor.stopThreads();
    }

    void endedThreadIsReplaced()
    {
        WorkerThreadSupervisor supervisor;
        supervisor.setSenderFactory(factory(QStringLiteral("sender")));
        supervisor.setCopyFactory(factory(QStringLiteral("copy")));
        supervisor.createThreads();
        QCOMPARE(m_made, 2);
        QPointer<WorkerThread> oldSender = supervisor.sender();
        WorkerThread *copy = supervisor.copy();
        QVERIFY(oldSender->isRunning());

        auto *worker = dynamic_cast<SupervisedWorker *>(supervisor.sender());
        QVERIFY(worker);
        worker->endNow();
        // QTRY_VERIFY processes events while it waits, which serves the worker's blocking call; a
        // bare wait() on the main thread would deadlock.
        QTRY_VERIFY(oldSender->isFinished());
        supervisor.watchdog();
        // The QPointer turns null only on deletion, so this shows that the old thread object was
        // destroyed, not just dropped.
        QVERIFY(oldSender.isNull());
        QVERIFY(supervisor.sender());
        QVERIFY(supervisor.sender()->isRunning());
        // The running copy thread was left alone.
        QCOMPARE(supervisor.copy(), copy);
        QCOMPARE(m_made, 3);

        // With both threads running a further pass creates nothing, so the count stays at 3: two
        // at first and one replacement.
        supervisor.watchdog();
        QCOMPARE(m_made, 3);
    }

    void stopsSenderFirstAndServesItsLastCall()
    {
        WorkerThreadSupervisor supervisor;
        supervisor.setSenderFactory(factory(QStringLiteral("sender")));
        supervisor.setCopyFactory(factory(QStringLiteral("copy")));
        supervisor.createThreads();
        supervisor.stopThreads();
        QVERIFY(!supervisor.sender());
        QVERIFY(!supervisor.copy());
        // "sender last call" before "copy finish" shows that the sender had ended before the copy
        // thread was asked to stop.
        QCOMPARE(m_log,
            (QStringList { QStringLiteral("sender finish"), QStringLiteral("sender last call"),
                QStringLiteral("copy finish"), QStringLiteral("copy last call") }));
        // Created again afterwards, as after a cancelled close.
        supervisor.createThreads();
        QVERIFY(supervisor.sender() && supervisor.sender()->isRunning());
    }
};

KESTREL_TEST(TestWorkerThreadSupervisor)
#include "TestWorkerThreadSupervisor.moc"
