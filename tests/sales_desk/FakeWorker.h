#pragma once

#include "sales_desk/WorkerThreadSupervisor.h"

#include <atomic>
#include <memory>

// A worker thread that only waits to be told to end, for the main window's tests.
class FakeWorker : public WorkerThread {
public:
    ~FakeWorker() override
    {
        m_finish = true;
        wait();
    }
    void FinishThreadExecution() override { m_finish = true; }
    void endNow() { m_finish = true; }

    // A started one, as the supervisor's factories make them; `made` counts them when given.
    static std::unique_ptr<WorkerThread> started(int *made = nullptr)
    {
        if (made)
            ++*made;
        auto worker = std::make_unique<FakeWorker>();
        worker->start();
        return worker;
    }

protected:
    void run() override
    {
        while (!m_finish)
            msleep(5);
    }

private:
    std::atomic<bool> m_finish { false };
};
