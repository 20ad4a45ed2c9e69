/*
 * Owns two worker threads through unique pointers and fills an empty slot from a factory, the
 * object's own before the registered one. createThreads fills the slots, watchdog swaps a finished
 * thread for a new one, and stopThreads, also run by the destructor, empties them.
 */
#include "sales_desk/WorkerThreadSupervisor.h"

#include <QEventLoop>

namespace {

WorkerThreadSupervisor::Factory &defaultSender()
{
    // Built at first use, so a registration made during another file's static initialisation
    // already finds it.
    static WorkerThreadSupervisor::Factory factory;
    return factory;
}

WorkerThreadSupervisor::Factory &defaultCopy()
{
    static WorkerThreadSupervisor::Factory factory;
    return factory;
}

} // namespace

WorkerThreadSupervisor::WorkerThreadSupervisor(QObject *parent)
    : QObject(parent)
{
}

WorkerThreadSupervisor::~WorkerThreadSupervisor()
{
    stopThreads();
}

void WorkerThreadSupervisor::setDefaultSenderFactory(Factory factory)
{
    defaultSender() = std::move(factory);
}

void WorkerThreadSupervisor::setDefaultCopyFactory(Factory factory)
{
    defaultCopy() = std::move(factory);
}

std::unique_ptr<WorkerThread> WorkerThreadSupervisor::make(const Factory &factory)
{
    if (!factory)
        return nullptr;
    std::unique_ptr<WorkerThread> thread = factory();
    // A factory may hand over a thread it has started itself; a fresh one is started here.
    if (thread && !thread->isRunning() && !thread->isFinished())
        thread->start();
    return thread;
}

WorkerThreadSupervisor::Factory WorkerThreadSupervisor::senderFactory() const
{
    return m_senderFactory ? m_senderFactory : defaultSender();
}

WorkerThreadSupervisor::Factory WorkerThreadSupervisor::copyFactory() const
{
    return m_copyFactory ? m_copyFactory : defaultCopy();
}

void WorkerThreadSupervisor::createThreads()
{
    if (!m_sender)
        m_sender = make(senderFactory());
    if (!m_copy)
        m_copy = make(copyFactory());
}

void WorkerThreadSupervisor::watchdog()
{
    for (auto [thread, factory] :
        { std::pair { &m_sender, senderFactory() }, std::pair { &m_copy, copyFactory() } }) {
        if (*thread && (*thread)->isFinished()) {
            // The ended object is freed before its successor is made. If the factory gives none,
            // the slot stays empty and later watchdog runs skip it until createThreads fills it.
            thread->reset();
            *thread = make(factory);
            if (*thread)
                emit threadReplaced(thread->get());
        }
    }
}

void WorkerThreadSupervisor::stop(std::unique_ptr<WorkerThread> &thread)
{
    if (!thread)
        return;
    thread->FinishThreadExecution();
    thread->requestInterruption();
    QEventLoop loop;
    // Connected before the running check: a thread that ends between the two leaves a queued quit,
    // so the loop cannot wait forever.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (thread->isRunning())
        loop.exec();
    // The finished signal comes slightly before the thread has really ended, and a QThread must
    // not be destroyed while running.
    thread->wait();
    thread.reset();
}

void WorkerThreadSupervisor::stopThreads()
{
    stop(m_sender);
    stop(m_copy);
}
