/*
 * Holds an in-memory copy of the goods search columns and renews it on a worker thread. start
 * queues the table read, and its result comes back through a queued call to ended on the keeper's
 * own thread, which swaps m_copy. Rows written meanwhile collect in m_written, and candidates
 * joins the finds of both. The counter m_latest is shared with the worker: raising it makes a
 * running read stop and its result be ignored.
 */
#include "goods_editor/GoodsSearchCopyKeeper.h"

#include "goods_editor/ClonedConnection.h"
#include "goods_editor/GoodsSearchCopy.h"
#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QThread>
#include <algorithm>

GoodsSearchCopyKeeper::GoodsSearchCopyKeeper(const QString &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_latest(std::make_shared<std::atomic<quint64>>(0))
    , m_written(std::make_unique<GoodsSearchCopy>())
{
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("GoodsSearchCopy"));
    // Created without a parent, because Qt does not move an object that has one to another thread.
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

GoodsSearchCopyKeeper::~GoodsSearchCopyKeeper()
{
    // The order matters: drop ends a running read, then the thread is stopped, and the worker is
    // deleted only once no thread can run its events.
    drop();
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void GoodsSearchCopyKeeper::renew()
{
    if (m_reading) {
        // However many calls arrive during a read, one further read follows it.
        m_again = true;
        return;
    }
    start();
}

void GoodsSearchCopyKeeper::start()
{
    m_reading = true;
    m_again = false;
    m_notesBeforeRead = m_notes;
    const quint64 generation = m_latest->load();
    QMetaObject::invokeMethod(
        m_worker,
        [this, source = m_source, latest = m_latest, generation] {
            std::shared_ptr<const GoodsSearchCopy> copy;
            try {
                // A Qt SQL connection belongs to the thread that created it, so the read opens its
                // own here.
                const ClonedConnection connection(source, QStringLiteral("search-copy"));
                std::optional<GoodsSearchCopy> read
                    = GoodsSearchCopy::read(QSqlDatabase::database(connection.name(), false),
                        [&] { return latest->load() != generation; });
                if (read)
                    copy = std::make_shared<const GoodsSearchCopy>(std::move(*read));
            } catch (const AppError &error) {
                qWarning("goods search copy not read: %s", qPrintable(error.message()));
            }
            QMetaObject::invokeMethod(
                this, [this, generation, copy] { ended(generation, copy); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void GoodsSearchCopyKeeper::ended(quint64 generation, std::shared_ptr<const GoodsSearchCopy> copy)
{
    if (generation != m_latest->load())
        return; // dropped meanwhile; a read asked for since then runs on its own
    m_reading = false;
    if (copy) {
        m_copy = std::move(copy);
        // Rows noted before the read started are in it; later ones may not be, and are kept.
        if (m_notes == m_notesBeforeRead)
            m_written = std::make_unique<GoodsSearchCopy>();
        emit renewed();
    }
    if (m_again)
        start();
}

void GoodsSearchCopyKeeper::noteWritten(const QString &jan)
{
    // Counted before the row is read, so a table read already under way will not clear m_written
    // when it ends.
    ++m_notes;
    try {
        // One row by its index, on the list's own connection: a moment, on this thread.
        if (const std::optional<GoodsSearchCopy> row
            = GoodsSearchCopy::read(QSqlDatabase::database(m_source, false), {}, jan))
            m_written->append(*row);
    } catch (const AppError &error) {
        qWarning("written goods row not read into the search copy: %s", qPrintable(error.message()));
        renew();
    }
}

std::optional<QList<int>> GoodsSearchCopyKeeper::candidates(
    const QList<GoodsListQuery::ContainsTest> &tests, qsizetype limit) const
{
    // nullopt means no answer, for want of a copy or because too many rows match; an empty list
    // means that no row held here matches.
    if (!m_copy)
        return std::nullopt;
    std::optional<QList<int>> sers = m_copy->candidates(tests, limit);
    if (!sers || m_written->rowCount() == 0)
        return sers;
    const std::optional<QList<int>> written = m_written->candidates(tests, limit);
    if (!written)
        return std::nullopt;
    *sers += *written;
    std::sort(sers->begin(), sers->end());
    sers->erase(std::unique(sers->begin(), sers->end()), sers->end());
    if (sers->size() > limit)
        return std::nullopt;
    return sers;
}

void GoodsSearchCopyKeeper::drop()
{
    // Raised first, or the wait below would last for the whole read. The blocking call must not
    // come from the worker's own thread, which would then wait for itself.
    m_latest->fetch_add(1);
    m_copy.reset();
    m_written = std::make_unique<GoodsSearchCopy>();
    m_reading = false;
    m_again = false;
    // Waits for a read under way to see the stop and close its connection.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}
