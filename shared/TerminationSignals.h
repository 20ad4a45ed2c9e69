#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a log-out, a shutdown, Ctrl+C, a closed terminal) never interrupt a
// thread of ours: they are blocked in every thread from the first line of main(), before any thread
// or engine attachment exists, and read from a signalfd on the main thread's event loop. So no
// handler ever runs (the Firebird client's own handlers, which shut the engine down under a running
// program, included) and no call ever fails with EINTR because of them.

// Blocks the three signals in the calling thread; threads made after it inherit that. Call it first
// in main(). Programs this process starts get them unblocked again (see UnblockTerminationSignals).
void BlockTerminationSignals();

// Unblocks the three signals in the calling thread. The blocked mask outlives exec(): every child
// process runs this between fork and exec (a fork handler for plain fork(), the child-process
// modifier of QProcess, which does not always fork through the C library).
void UnblockTerminationSignals();

// True when the calling thread has all three blocked.
bool TerminationSignalsBlocked();

// Closes every modal dialog that is open, the top one first, as if the user had pressed Escape.
void RejectOpenDialogs();

// Lets the engine end its work (every attachment must be closed by then) and ends the process with
// exit code 0 at once, writing no file: for a termination signal that comes while the program is
// still starting, when nothing has been entered and a half-read settings file must stay as it is.
[[noreturn]] void EndProcessWithoutClose();

// Emits received() on the thread that made the object for each of the three signals that arrives.
// One object at a time; the signals must be blocked (BlockTerminationSignals) before install().
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the signals are not blocked in this thread or the signalfd cannot be made.
    bool install();

signals:
    void received(int signalNumber);

private:
    void readSignals();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
