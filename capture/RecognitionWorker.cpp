#include "capture/RecognitionWorker.h"

#include <QMetaObject>

RecognitionWorker::RecognitionWorker(std::unique_ptr<FrameReaders> readers, QObject *parent)
    : QObject(parent)
    , m_readers(std::move(readers))
{
    m_thread.setObjectName(QStringLiteral("recognition"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

RecognitionWorker::~RecognitionWorker()
{
    // The readers go with the thread's last job, so the engines end where they ran.
    QMetaObject::invokeMethod(m_context, [readers = std::move(m_readers)]() mutable { readers.reset(); });
    m_thread.quit();
    m_thread.wait();
}

// A job may post back to this object: the destructor waits for the thread, and what a job posted
// after that dies with the object unrun.
void RecognitionWorker::scanZone(const QImage &frame, quint64 ticket)
{
    QMetaObject::invokeMethod(m_context, [this, readers = m_readers, frame, ticket] {
        const auto report = [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { emit progress(percent); });
        };
        const QString text = readers->readZone(FrameReaders::zoneBandImage(frame), report);
        QMetaObject::invokeMethod(this, [this, ticket, text] { emit zoneRead(ticket, text); });
    });
}

void RecognitionWorker::scanCode(const QImage &frame, quint64 ticket)
{
    QMetaObject::invokeMethod(m_context, [this, readers = m_readers, frame, ticket] {
        const std::optional<QString> data = readers->readCode(frame);
        QMetaObject::invokeMethod(this, [this, ticket, data] { emit codeRead(ticket, data); });
    });
}
