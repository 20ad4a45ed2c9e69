#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a log-out, a shutdown, Ctrl+C) into the Qt signal received() on the
// thread that made the object, so that the program can end through its own close. The handler only
// writes the signal's number to a pipe that a QSocketNotifier reads. One object at a time.
//
// The Firebird client puts SIGTERM and SIGINT handlers of its own in place at its first attachment;
// they shut the engine down and leave the program running on dead connections, and they call a
// handler that was there before them only after that. So install() first has the client put its
// handlers in place, then replaces them.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts back the handlers that were there before install().
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe cannot be made or another object is installed.
    bool install();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
