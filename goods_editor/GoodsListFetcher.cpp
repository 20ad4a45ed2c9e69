#include "goods_editor/GoodsListFetcher.h"

#include "goods_editor/ClonedConnection.h"
#include "shared/FirebirdClient.h"
#include "shared/SqlHelpers.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <mutex>

// What the window's thread and the worker share. `latest` is the generation of the newest start;
// the worker marks the statement it is inside the database for in `running`, under `lock`, so that a
// cancel reaches only a statement that has been superseded.
struct GoodsListFetcher::State {
    std::atomic<quint64> latest { 0 };
    std::mutex lock;
    quint64 running = 0;
    isc_db_handle handle = 0;
    std::function<void()> beforeStatement;
};

class GoodsListFetcher::Worker : public QObject {
public:
    static constexpr int kReadAheadChunk = 2000;

    Worker(QString source, std::shared_ptr<State> state, GoodsListFetcher *fetcher)
        : m_source(std::move(source))
        , m_state(std::move(state))
        , m_fetcher(fetcher)
    {
    }

    void run(
        quint64 generation, const GoodsListStatement &statement, int firstRows, std::optional<int> handOnMs)
    {
        if (stale(generation))
            return;
        drop();
        // A connection that died, or a cancel that came as its statement ended, gets one fresh try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::function<void()> before;
            {
                std::lock_guard guard(m_state->lock);
                before = m_state->beforeStatement;
            }
            if (before)
                before();
            if (stale(generation))
                return;
            QString failure;
            if (execute(generation, statement, failure)) {
                m_handOnMs = handOnMs;
                deliver(generation, firstRows, Kind::First);
                return;
            }
            if (stale(generation))
                return;
            closeConnection();
            if (attempt == 1)
                hand({ generation, true, false, {}, true, failure });
        }
    }

    void more(quint64 generation, int rows)
    {
        if (!stale(generation) && generation == m_generation && (m_query || !m_ahead.isEmpty()))
            deliver(generation, rows, Kind::Asked);
    }

    // The rest of first rows handed on early.
    void topUp(quint64 generation, int rows)
    {
        if (!stale(generation) && generation == m_generation && m_query)
            deliver(generation, rows, Kind::TopUp);
    }

    // Lets go of the statement, its transaction and the rows read ahead.
    void drop()
    {
        m_ahead.clear();
        m_aheadError.clear();
        m_generation = 0;
        m_handOnMs.reset();
        endQuery();
    }

    // Reads the rest of the statement into memory a chunk at a time, between the window's
    // requests, and then ends its transaction: an idle list holds no transaction open, which
    // would hold back the clean-up of a file Kestrel reads too.
    void readAhead(quint64 generation)
    {
        if (stale(generation) || generation != m_generation || !m_query)
            return;
        if (!readRows(generation, m_ahead, kReadAheadChunk))
            return; // stale: the next start drops it
        if (m_query)
            scheduleReadAhead(generation);
    }

    void closeConnection()
    {
        drop();
        {
            std::lock_guard guard(m_state->lock);
            m_state->handle = 0;
        }
        ClearStaleErrno();
        m_connection.reset();
    }

private:
    bool stale(quint64 generation) const { return m_state->latest.load() != generation; }

    // Marks the worker as inside the database for this generation; false when it is already
    // superseded (its cancel may have been looked for before the mark).
    bool enter(quint64 generation)
    {
        {
            std::lock_guard guard(m_state->lock);
            m_state->running = generation;
        }
        return !stale(generation);
    }

    void leave()
    {
        std::lock_guard guard(m_state->lock);
        m_state->running = 0;
    }

    QSqlDatabase database() const
    {
        return m_connection ? QSqlDatabase::database(m_connection->name(), false) : QSqlDatabase();
    }

    QSqlDatabase openDatabase()
    {
        if (!m_connection) {
            ClearStaleErrno();
            m_connection = std::make_unique<ClonedConnection>(m_source, QStringLiteral("list"));
            QSqlDatabase db = database();
            const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
            if (handle.isValid() && handle.metaType().sizeOf() == int(sizeof(isc_db_handle))
                && handle.constData()) {
                std::lock_guard guard(m_state->lock);
                m_state->handle = *static_cast<const isc_db_handle *>(handle.constData());
            }
        }
        return database();
    }

    bool execute(quint64 generation, const GoodsListStatement &statement, QString &failure)
    {
        QSqlDatabase db = openDatabase();
        if (!db.isOpen()) {
            failure = QStringLiteral("データベースエラー：") + db.lastError().text();
            return false;
        }
        if (!enter(generation)) {
            leave();
            return false;
        }
        ClearStaleErrno();
        bool done = db.transaction();
        if (!done) {
            failure = QStringLiteral("データベースエラー：") + db.lastError().text();
        } else {
            m_query = std::make_unique<QSqlQuery>(db);
            m_query->setForwardOnly(true);
            done = m_query->prepare(statement.sql);
            if (done) {
                for (int i = 0; i < statement.values.size(); ++i)
                    m_query->bindValue(i, statement.values.at(i));
                done = m_query->exec();
            }
            if (!done) {
                failure = SqlFailureText(*m_query, statement.sql);
                m_query.reset();
                db.rollback();
            }
        }
        leave();
        if (done)
            m_generation = generation;
        return done;
    }

    enum class Kind { First, Asked, TopUp };

    void deliver(quint64 generation, int rows, Kind kind)
    {
        GoodsListBatch batch;
        batch.generation = generation;
        batch.first = kind == Kind::First;
        batch.topUp = kind == Kind::TopUp;
        const qsizetype fromAhead = qMin<qsizetype>(rows, m_ahead.size());
        batch.rows = m_ahead.mid(0, fromAhead);
        m_ahead.remove(0, fromAhead);
        const bool early = kind != Kind::Asked && m_handOnMs;
        if (m_query && batch.rows.size() < rows
            && !readRows(generation, batch.rows, rows, early ? *m_handOnMs : -1)) {
            drop();
            return;
        }
        const int missing = rows - int(batch.rows.size());
        if (!m_query && m_ahead.isEmpty()) {
            batch.error = m_aheadError;
            batch.atEnd = true;
            drop();
        } else if (m_query && missing > 0) {
            // Handed on at its time limit: the rest of the first rows before any reading ahead.
            QMetaObject::invokeMethod(
                this, [this, generation, missing] { topUp(generation, missing); }, Qt::QueuedConnection);
        } else if (m_query) {
            scheduleReadAhead(generation);
        }
        if (batch.topUp && batch.rows.isEmpty() && !batch.atEnd)
            return; // nothing found meanwhile
        hand(std::move(batch));
    }

    // Reads rows of the statement into `rows` until it holds `limit`; at the statement's end the
    // transaction ends (its error kept for the last batch). False when superseded meanwhile.
    // With `handOnMs` >= 0 it also returns once that time has passed.
    bool readRows(quint64 generation, QList<QVariantList> &rows, qsizetype limit, int handOnMs = -1)
    {
        bool more = true;
        QElapsedTimer clock;
        clock.start();
        if (enter(generation)) {
            const int columns = m_query->record().count();
            qsizetype read = 0;
            while (rows.size() < limit) {
                if (++read % 64 == 63 && stale(generation))
                    break;
                if (handOnMs >= 0 && clock.elapsed() >= handOnMs)
                    break;
                ClearStaleErrno();
                if (!m_query->next()) {
                    more = false;
                    break;
                }
                QVariantList row;
                row.reserve(columns);
                for (int column = 0; column < columns; ++column)
                    row << m_query->value(column);
                rows << std::move(row);
            }
        }
        leave();
        if (stale(generation))
            return false;
        if (!more) {
            if (m_query->lastError().isValid())
                m_aheadError = SqlFailureText(*m_query, m_query->lastQuery());
            endQuery();
        }
        return true;
    }

    void endQuery()
    {
        if (!m_query)
            return;
        m_query.reset();
        QSqlDatabase db = database();
        ClearStaleErrno();
        if (!db.commit())
            db.rollback();
    }

    void scheduleReadAhead(quint64 generation)
    {
        // Queued, so that a new start or a request of the window comes in between two chunks.
        QMetaObject::invokeMethod(
            this, [this, generation] { readAhead(generation); }, Qt::QueuedConnection);
    }

    void hand(GoodsListBatch batch)
    {
        GoodsListFetcher *fetcher = m_fetcher;
        QMetaObject::invokeMethod(
            fetcher, [fetcher, batch = std::move(batch)] { emit fetcher->batchReady(batch); },
            Qt::QueuedConnection);
    }

    QString m_source;
    std::shared_ptr<State> m_state;
    GoodsListFetcher *m_fetcher;
    std::unique_ptr<ClonedConnection> m_connection;
    std::unique_ptr<QSqlQuery> m_query;
    quint64 m_generation = 0;
    std::optional<int> m_handOnMs; // first rows of m_generation are handed on after this time
    QList<QVariantList> m_ahead; // rows of m_generation read, not yet handed on
    QString m_aheadError; // how the statement ended, once it has
};

GoodsListFetcher::GoodsListFetcher(const QString &source, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    qRegisterMetaType<GoodsListBatch>();
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("GoodsListFetcher"));
    m_worker = new Worker(source, m_state, this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

GoodsListFetcher::~GoodsListFetcher()
{
    detach();
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

quint64 GoodsListFetcher::start(
    const GoodsListStatement &statement, int firstRows, std::optional<int> handOnMs)
{
    const quint64 generation = m_state->latest.load() + 1;
    m_state->latest.store(generation);
    cancelSuperseded();
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, generation, statement, firstRows, handOnMs] {
            worker->run(generation, statement, firstRows, handOnMs);
        },
        Qt::QueuedConnection);
    return generation;
}

void GoodsListFetcher::fetchMore(quint64 generation, int rows)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, generation, rows] { worker->more(generation, rows); }, Qt::QueuedConnection);
}

void GoodsListFetcher::stop()
{
    m_state->latest.store(m_state->latest.load() + 1);
    cancelSuperseded();
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->drop(); }, Qt::QueuedConnection);
}

void GoodsListFetcher::detach()
{
    m_state->latest.store(m_state->latest.load() + 1);
    cancelSuperseded();
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->closeConnection(); }, Qt::BlockingQueuedConnection);
}

void GoodsListFetcher::setBeforeStatement(std::function<void()> hook)
{
    std::lock_guard guard(m_state->lock);
    m_state->beforeStatement = std::move(hook);
}

void GoodsListFetcher::cancelSuperseded()
{
    std::lock_guard guard(m_state->lock);
    if (m_state->running == 0 || m_state->running == m_state->latest.load() || m_state->handle == 0)
        return;
    ISC_STATUS_ARRAY status {};
    isc_db_handle handle = m_state->handle;
    // "Nothing to cancel" when the statement has just ended: harmless, and nothing to report.
    Fbclient::fb_cancel_operation(status, &handle, fb_cancel_raise);
}
