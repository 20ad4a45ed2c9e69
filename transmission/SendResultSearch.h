#pragma once

#include "core/KestrelDatabase.h"
#include "transmission/SendResultQuery.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSqlRecord>
#include <optional>

// The searches of the send-result list, run one at a time on a thread of the pool, each on a
// connection of its own. A search asked for while one runs waits, and only the newest waiting
// one runs: the sender's refresh after every attempt never piles searches up.
class SendResultSearch : public QObject {
    Q_OBJECT

public:
    struct Request {
        ConnectionTarget target;
        SendResultConditions conditions;
        QDateTime now;
    };

    explicit SendResultSearch(QObject *parent = nullptr);
    ~SendResultSearch() override;

    // Starts the search, or keeps it for when the running one is done.
    void request(const Request &request);
    // From the first request until the last list is handed over.
    bool searching() const { return m_searching; }

signals:
    // Each finished search's list, in order.
    void listReady(const SendResultList &list);
    // No search runs or waits any more.
    void idle();

private:
    void start(const Request &request);
    void done();

    QFutureWatcher<SendResultList> m_watcher;
    std::optional<Request> m_waiting;
    bool m_searching = false;
};

// Where the grid stood before a search, to be found again in the new rows, so that a refresh of
// unchanged data leaves the view as it was.
struct SendResultView {
    QString topKey; // MASTER_SER of the top visible row
    QString currentKey; // MASTER_SER of the current row
    int rowOffset = 0; // current row less top row

    struct Rows {
        int top = -1; // -1: leave the scroll where it is
        int current = -1; // -1: no row
    };
    // The rows of the new list that stand where the old ones stood: the same records when they
    // are still listed, else the same offset below the top one, else the first row.
    Rows restoreIn(const QList<QSqlRecord> &rows) const;
};
