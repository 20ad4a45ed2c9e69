#pragma once

#include "core/WorkerThread.h"

#include <QObject>
#include <functional>
#include <memory>

// Keeps the main window's two worker threads, the sender and the headquarters copy: creates them,
// replaces one whose thread has ended (the watchdog), and stops them, the sender first.
class WorkerThreadSupervisor : public QObject {
    Q_OBJECT

public:
    // Makes a new, running thread object.
    using Factory = std::function<std::unique_ptr<WorkerThread>()>;

    explicit WorkerThreadSupervisor(QObject *parent = nullptr);
    ~WorkerThreadSupervisor() override;

    // The thread classes register how they are made; until then there is no such thread. A factory
    // set on the object itself (tests) goes before the registered one.
    static void setDefaultSenderFactory(Factory factory);
    static void setDefaultCopyFactory(Factory factory);

    void setSenderFactory(Factory factory) { m_senderFactory = std::move(factory); }
    void setCopyFactory(Factory factory) { m_copyFactory = std::move(factory); }

    WorkerThread *sender() const { return m_sender.get(); }
    WorkerThread *copy() const { return m_copy.get(); }

    // Creates each thread that does not exist.
    void createThreads();
    // Replaces each thread object whose thread has ended; a running one is left alone.
    void watchdog();
    // Signals each thread to end, waits for it while the main thread keeps serving the worker's
    // queued and blocking calls, and frees it; the sender first, then the copy thread.
    void stopThreads();

signals:
    void threadReplaced(WorkerThread *newThread);

private:
    Factory senderFactory() const;
    Factory copyFactory() const;
    static void stop(std::unique_ptr<WorkerThread> &thread);
    static std::unique_ptr<WorkerThread> make(const Factory &factory);

    Factory m_senderFactory;
    Factory m_copyFactory;
    std::unique_ptr<WorkerThread> m_sender;
    std::unique_ptr<WorkerThread> m_copy;
};
