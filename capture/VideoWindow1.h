#pragma once

#include <QImage>
#include <QWidget>

// The camera picture, scaled into the window on a white ground, under the guide: a light white veil
// with a clear band (where the passport zone goes) and a clear square outline (where a code goes).
class VideoWindow1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOverlayWidth = 680;
    static constexpr int kOverlayHeight = 480;
    static constexpr qreal kOverlayAlpha = 0.3;

    explicit VideoWindow1(QWidget *parent = nullptr);

    void setFrame(const QImage &frame);
    void clearFrame();
    QImage frame() const { return m_frame; }
    // Where the picture is drawn: the frame scaled to fit, centred.
    QRect pictureRect() const;

    // The guide at its own size: white where veiled, transparent in the band and on the outline.
    static QImage overlayBitmap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    QImage m_overlay;
};
