#include "capture/FrameReaders.h"

// The band is cut on the window's side; the readers themselves live in the camera module.

QRect FrameReaders::zoneBand(const QSize &frame)
{
    const int h = frame.height();
    const int top = int(double(qint64(h) * 200) / 480.0);
    const int height = int(double(qint64(h) * 280) / 480.0);
    return QRect(0, top, frame.width(), height);
}

QImage FrameReaders::zoneBandImage(const QImage &frame)
{
    return frame.copy(zoneBand(frame.size())).convertToFormat(QImage::Format_Grayscale8);
}
