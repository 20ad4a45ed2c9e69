/*
 * Draws the camera frame, scaled to fit, under a translucent guide. setFrame and clearFrame store
 * the image and ask for a repaint; paintEvent stretches frame and guide into the same pictureRect,
 * so the guide keeps its place on the picture at any window size.
 */
#include "capture/VideoWindow1.h"

#include <QPainter>
#include <QPolygon>

VideoWindow1::VideoWindow1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoWindow1"));
    // Qt no longer erases the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

QImage VideoWindow1::overlayBitmap()
{
    QImage bitmap(kOverlayWidth, kOverlayHeight, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    // Cleared pixels stand for the colour key: they let the picture through untouched.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Both corners are inclusive: rows 200 to 279 make a band 80 high.
    painter.fillRect(QRect(QPoint(0, 200), QPoint(kOverlayWidth - 1, 279)), Qt::transparent);
    QPen pen(Qt::transparent, 5);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawPolygon(QPolygon({ QPoint(160, 60), QPoint(160, 420), QPoint(520, 420), QPoint(520, 60) }));
    return bitmap;
}

void VideoWindow1::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void VideoWindow1::clearFrame()
{
    m_frame = QImage();
    update();
}

QRect VideoWindow1::pictureRect() const
{
    if (m_frame.isNull())
        return {};
    // A 1280x720 frame in an 800x600 widget becomes 800x450, placed 75 down.
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void VideoWindow1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_frame.isNull())
        return;
    const QRect target = pictureRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
    // Drawn at the first picture, not with the window: the window is made at start-up.
    if (m_overlay.isNull())
        m_overlay = overlayBitmap();
    painter.setOpacity(kOverlayAlpha);
    painter.drawImage(target, m_overlay);
}
