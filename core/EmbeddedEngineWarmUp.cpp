#include "core/EmbeddedEngineWarmUp.h"

#include "core/KestrelSettings.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>
#include <utility>

namespace {

// The warm-up whose attachments the connect may take; only the main thread sets and reads it.
EmbeddedEngineWarmUp *g_running = nullptr;

// A driver of the kind QSqlDatabase makes for "QIBASE", outside its list of connections, so that
// it can be opened on this thread and handed to a connection on `owner` later. The plugin, which
// QSqlDatabase shares, belongs to `owner` as well.
QSqlDriver *newFirebirdDriver(QThread *owner)
{
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        QPluginLoader loader(folder + QStringLiteral("/sqldrivers/libqsqlibase.so"));
        if (auto *plugin = qobject_cast<QSqlDriverPlugin *>(loader.instance())) {
            if (plugin->thread() == QThread::currentThread())
                plugin->moveToThread(owner);
            QSqlDriver *driver = plugin->create(QStringLiteral("QIBASE"));
            if (driver)
                driver->moveToThread(owner);
            return driver;
        }
    }
    return nullptr;
}

bool sameTarget(const ConnectionTarget &a, const ConnectionTarget &b)
{
    return a.databaseName == b.databaseName && a.user == b.user && a.password == b.password;
}

} // namespace

std::optional<DatabaseConnectionSettings> EmbeddedEngineWarmUp::savedConnectionSettings()
{
    try {
        // A copy of its own: the program's settings are loaded by the settings window, which also
        // tells the clerk when the file is damaged.
        KestrelSettings saved(KestrelSettings::instance()->fileName(), ProtectedText::forCurrentUser());
        saved.load();
        return saved.values().connectionSettings();
    } catch (const AppError &) {
        return std::nullopt;
    }
}

EmbeddedEngineWarmUp::EmbeddedEngineWarmUp(
    const DatabaseConnectionSettings &settings, const QStringList &firstStatements)
{
    if (settings.mode != DbMode::MainPc || settings.noEmbMode)
        return;
    ConnectionPlan plan;
    try {
        plan = KestrelDatabase::planFor(settings);
        if (!QFileInfo(plan.local.databaseName).isFile())
            return; // the connect makes it
        PrepareEmbeddedFirebirdEnv(); // here, before the thread: it sets the environment
    } catch (const AppError &) {
        return; // the connect reports it
    }
    // The goods file too: the first attach of each file sets up the engine's share of it.
    QStringList eachOnce = firstStatements;
    eachOnce.removeDuplicates(); // the start's parts may each name the same look-up
    const std::pair<ConnectionTarget, QStringList> files[] = { { plan.local, eachOnce }, { plan.goods, {} } };
    for (const auto &[target, statements] : files) {
        if (QFileInfo(target.databaseName).isFile())
            m_attachments.push_back({ target, nullptr, statements });
    }
    if (m_attachments.empty())
        return;
    // The driver plugin and the client library it links are loaded on the thread, not on the one
    // that shows the splash. Each driver is moved to this thread before the connect may take it;
    // the other thread only opens and closes them, and neither touches one while the other may.
    m_thread = std::thread([this, owner = QThread::currentThread()] {
        for (Attachment &attachment : m_attachments) {
            if (const std::lock_guard lock(m_mutex); m_finished)
                break; // the program ends, or connected without it
            attachment.driver = newFirebirdDriver(owner);
            if (!attachment.driver)
                break; // no connection could be opened either: the connect says so
            ClearStaleErrno();
            attachment.opened = attachment.driver->open(attachment.target.databaseName,
                attachment.target.user, attachment.target.password, QString(), -1, kUtf8ConnectOptions);
        }
        for (Attachment &attachment : m_attachments) {
            if (!attachment.opened)
                continue;
            for (const QString &statement : std::as_const(attachment.statements)) {
                if (const std::lock_guard lock(m_mutex); m_finished)
                    break;
                // In a transaction of its own, committed as the statement is dropped; one that
                // fails to prepare fails again for its caller, who reports it.
                QSqlQuery query(attachment.driver->createResult());
                ClearStaleErrno();
                query.prepare(statement);
                ClearStaleErrno();
            }
        }
        std::unique_lock lock(m_mutex);
        m_opened = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_finished; });
        lock.unlock(); // nothing is taken once finished
        // Detaching takes tens of milliseconds: here, not on the thread that paints the main window.
        for (Attachment &attachment : m_attachments) {
            if (attachment.opened && !attachment.taken) {
                ClearStaleErrno();
                attachment.driver->close();
            }
        }
    });
    g_running = this;
}

EmbeddedEngineWarmUp::~EmbeddedEngineWarmUp()
{
    stop();
    if (g_running == this)
        g_running = nullptr;
    for (const Attachment &attachment : m_attachments) {
        if (!attachment.taken)
            delete attachment.driver;
    }
}

QSqlDriver *EmbeddedEngineWarmUp::takeOpened(const ConnectionTarget &target)
{
    return g_running ? g_running->take(target) : nullptr;
}

QSqlDriver *EmbeddedEngineWarmUp::take(const ConnectionTarget &target)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_opened || m_finished; });
    if (m_finished)
        return nullptr; // its thread may be letting them go
    for (Attachment &attachment : m_attachments) {
        if (attachment.opened && !attachment.taken && sameTarget(attachment.target, target)) {
            attachment.taken = true;
            return attachment.driver;
        }
    }
    return nullptr;
}

void EmbeddedEngineWarmUp::stop()
{
    finish();
    if (m_thread.joinable())
        m_thread.join();
}

void EmbeddedEngineWarmUp::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}
