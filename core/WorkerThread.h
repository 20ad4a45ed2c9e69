#pragma once

#include <QThread>

// What the main window needs of the sender and the headquarters-copy thread: a thread object that
// starts running when it is made and ends soon after FinishThreadExecution (which sets its stop
// events). The window requests interruption, waits for the end and deletes the object, which frees
// whatever the thread owned.
class WorkerThread : public QThread {
    Q_OBJECT

public:
    using QThread::QThread;
    ~WorkerThread() override;

    virtual void FinishThreadExecution() = 0;
};
