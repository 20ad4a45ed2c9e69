#pragma once

#include "goods_editor/GoodsListQuery.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// Rows of one statement of the goods list, as the worker hands them on.
struct GoodsListBatch {
    quint64 generation = 0;
    bool first = false; // the statement's first rows, which replace the rows shown before
    bool topUp = false; // rows that complete first rows handed on early, sent without being asked for
    QList<QVariantList> rows;
    bool atEnd = false; // no rows follow
    QString error; // the statement failed; no rows follow
};
Q_DECLARE_METATYPE(GoodsListBatch)

// Runs the goods list's statements on a connection of its own in a worker thread, so that typing
// never waits for the database. Each start supersedes the statements before it: their rows are no
// longer handed on, and one still running on the server is cancelled (fb_cancel_operation). The
// rows come in batches: the first as soon as it is read, each further one when asked for. Behind
// the first batch the worker reads the rest into memory and ends the statement's transaction, so
// a list left idle holds no transaction of the goods file open.
class GoodsListFetcher : public QObject {
    Q_OBJECT

public:
    // The worker's connection is a clone of `source`, made when a statement first needs it.
    explicit GoodsListFetcher(const QString &source, QObject *parent = nullptr);
    ~GoodsListFetcher() override;

    // Starts the statement; its first batch holds at most `firstRows` rows. Returns its generation.
    // With `handOnMs`, a statement that finds its rows slowly (a rare text, read in the order of an
    // index) hands on what it has found after that time, even nothing, and the rest of its first
    // rows follow unasked as they are found (topUp batches), a batch at most every `handOnMs`.
    quint64 start(
        const GoodsListStatement &statement, int firstRows, std::optional<int> handOnMs = std::nullopt);
    // At most `rows` more rows of that generation's statement, when it is still the latest.
    void fetchMore(quint64 generation, int rows);
    // Drops the current statement, if any, without starting another.
    void stop();
    // Drops the statement and closes the worker's connection; returns once it is closed. Run before
    // the source connection is closed or its file replaced.
    void detach();

    // Tests make the database slow: run in the worker before each statement is executed.
    void setBeforeStatement(std::function<void()> hook);

signals:
    void batchReady(const GoodsListBatch &batch);

private:
    struct State;
    class Worker;

    void cancelSuperseded();

    std::shared_ptr<State> m_state;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
};
