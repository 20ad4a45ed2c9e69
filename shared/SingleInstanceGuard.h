#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class LocalLineSocket;
class QSocketNotifier;

// Keeps a program to one instance per user. The first start holds a lock file for as long as it runs
// and listens on a local socket in the user's runtime folder (mode 0700); a later start finds the
// lock taken and sends "show" on the socket, which the first instance answers after it has shown
// its main window. While the first instance closes it answers "closing" instead: its main window
// is not to be shown again, and the later start waits for it to end.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };
    enum class HandOver { Shown, Closing, NoAnswer };

    // `name` names the lock and the socket; `folder` defaults to the user's runtime folder.
    explicit SingleInstanceGuard(const QString &name = QStringLiteral("deVudu-Kestrel"),
        const QString &folder = {}, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;
    // Gives up the lock and the socket now, as the destructor does.
    void release();

    // Takes the lock. First: this process is the one instance and listens for "show" (a lock or
    // socket that cannot be made at all still counts as first, so the program runs). Second: another
    // running process holds the lock.
    Role start();
    Role role() const { return m_role; }
    bool isListening() const { return m_listener != nullptr; }

    // For a second start: asks the first instance to show its main window and waits up to
    // `timeoutMs` for its answer, running events meanwhile.
    HandOver askFirstInstanceToShow(int timeoutMs = 5000);

    // For a second start whose first instance is closing: takes the lock as soon as that process
    // has ended, running events meanwhile; false when it still holds it after `timeoutMs`.
    bool waitForFirstToEnd(int timeoutMs);

    // The first instance is in or past its close: later starts are told so and not shown anything.
    void setClosing(bool closing) { m_closing = closing; }
    bool isClosing() const { return m_closing; }
    // Once the program no longer runs its events: later starts then only wait for the lock.
    void stopListening();

    QString socketPath() const { return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket"); }
    QString lockPath() const { return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"); }

signals:
    // A second start asked for the main window. Handlers run before the answer is sent.
    void showRequested();

private:
    void listen();
    bool lockIsFree() const;
    void acceptWaiting();
    void serve(LocalLineSocket *peer);

    QString m_name;
    QString m_folder;
    Role m_role = Role::First;
    bool m_closing = false;
    std::unique_ptr<QLockFile> m_lock;
    // Watches the listening socket; the connected peers are its children, so they end with it.
    std::unique_ptr<QSocketNotifier> m_listener;
};
