#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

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

    // The copy in use; none before the first read has ended.
    std::shared_ptr<const GoodsSearchCopy> copy() const { return m_copy; }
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
    bool m_reading = false;
    bool m_again = false;
};
