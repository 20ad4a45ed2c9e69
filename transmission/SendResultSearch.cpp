/*
 * Searches run one after another on a pool thread, and the old grid position is found again in
 * each new list. The watcher's finished signal leads to done(), which hands the list on and then
 * either starts the waiting request or reports idle. A request made during a run only replaces
 * m_waiting.
 */
#include "transmission/SendResultSearch.h"

#include <QtConcurrent>

SendResultSearch::SendResultSearch(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<SendResultList>::finished, this, &SendResultSearch::done);
}

SendResultSearch::~SendResultSearch()
{
    m_watcher.waitForFinished();
}

void SendResultSearch::request(const Request &request)
{
    if (m_watcher.isRunning()) {
        m_waiting = request; // the newest conditions run once this search is done
        return;
    }
    m_searching = true;
    start(request);
}

void SendResultSearch::start(const Request &request)
{
    m_watcher.setFuture(QtConcurrent::run(
        [request] { return SendResultQuery::searchOn(request.target, request.conditions, request.now); }));
}

void SendResultSearch::done()
{
    emit listReady(m_watcher.result());
    if (m_waiting) {
        // The slot is emptied before the start, so a request runs once.
        const Request next = *std::exchange(m_waiting, std::nullopt);
        start(next);
        return;
    }
    m_searching = false;
    emit idle();
}

SendResultView::Rows SendResultView::restoreIn(const QList<QSqlRecord> &rows) const
{
    Rows found;
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = SendResultQuery::fieldText(rows.at(i).value(QStringLiteral("MASTER_SER")));
        if (!topKey.isEmpty() && key == topKey)
            found.top = i;
        if (!currentKey.isEmpty() && key == currentKey)
            found.current = i;
    }
    // With 40 rows, top at 38 and rowOffset 5, row 43 is cut to 39, the last.
    if (found.current < 0 && found.top >= 0)
        found.current = qMin(found.top + rowOffset, int(rows.size()) - 1);
    if (found.current < 0 && !rows.isEmpty())
        found.current = 0;
    return found;
}
