#pragma once

#include "goods_editor/GoodsListQuery.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class GoodsSearchCopy;
class QThread;

// Keeps the goods list's search copy: read on a worker thread on a connection of its own, which is
// closed again when the read ends. The copy in use stays until a fresh one has been read.
class GoodsSearchCopyKeeper : public QObject {
    Q_OBJECT

public:
    // The worker's connection is a clone of `source`.
    explicit GoodsSearchCopyKeeper(const QString &source, QObject *parent = nullptr);
    ~GoodsSearchCopyKeeper() override;

    // Reads a fresh copy. One asked for while a read runs is read after it, so that writes made
    // meanwhile are in it.
    void renew();
    // Drops the copy and ends a read; returns once the worker's connection is closed. Run before the
    // source connection is closed or its file replaced.
    void drop();

    // A row this program has just written (entry window), read into the copy in use at once
    // rather than the whole table read afresh. A row deleted needs nothing: its key, read again,
    // finds no row.
    void noteWritten(const QString &jan);

    // The copy in use; none before the first read has ended.
    std::shared_ptr<const GoodsSearchCopy> copy() const { return m_copy; }
    // The copy's keys for a search together with those of the rows written since it was read;
    // none without a copy or when more than `limit` rows hold the text.
    std::optional<QList<int>> candidates(
        const QList<GoodsListQuery::ContainsTest> &tests, qsizetype limit) const;
    bool reading() const { return m_reading; }

signals:
    // A fresh copy is in use.
    void renewed();

private:
    void start();
    void ended(quint64 generation, std::shared_ptr<const GoodsSearchCopy> copy);

    QString m_source;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    std::shared_ptr<std::atomic<quint64>> m_latest; // a read of an older generation stops
    std::shared_ptr<const GoodsSearchCopy> m_copy;
    std::unique_ptr<GoodsSearchCopy> m_written; // rows noted since the copy in use was read
    quint64 m_notes = 0; // rows noted so far
    quint64 m_notesBeforeRead = 0; // of them, when the read under way started
    bool m_reading = false;
    bool m_again = false;
};
