#pragma once

#include "capture/FrameReaders.h"

#include <QImage>
#include <QObject>
#include <QThread>
#include <memory>
#include <optional>

// Runs the frame readers on one thread of their own, one scan after another, so that a scan never
// holds the window. Results come back on the owner's thread with the ticket they were asked with.
class RecognitionWorker : public QObject {
    Q_OBJECT

public:
    // Takes the readers over; they are used and destroyed on the worker thread.
    explicit RecognitionWorker(std::unique_ptr<FrameReaders> readers, QObject *parent = nullptr);
    ~RecognitionWorker() override;

    void scanZone(const QImage &frame, quint64 ticket);
    void scanCode(const QImage &frame, quint64 ticket);

signals:
    void zoneRead(quint64 ticket, const QString &text);
    void codeRead(quint64 ticket, const std::optional<QString> &data);
    void progress(int percent);

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    std::shared_ptr<FrameReaders> m_readers;
};
