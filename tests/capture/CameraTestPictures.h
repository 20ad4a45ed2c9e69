#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace CameraTestPictures {

// A frame of the given size with the zone's two lines drawn in OCR-B inside the guide's band (200 to 280
// of 480), on a light page, as a passport held to the camera shows it.
inline QImage zoneFrame(const QString &zone, QSize size = QSize(640, 480))
{
    static const int fontId
        = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(0x60, 0x60, 0x68));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal unit = size.height() / 480.0;
    painter.fillRect(
        QRectF(10 * unit, 40 * unit, size.width() - 20 * unit, 300 * unit), QColor(0xF2, 0xEE, 0xE4));
    QFont font(families.isEmpty() ? QStringLiteral("monospace") : families.first());
    font.setPixelSize(100);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QString(44, QLatin1Char('<')));
    font.setPixelSize(int(100 * (size.width() - 48 * unit) / width));
    painter.setFont(font);
    painter.setPen(QColor(0x18, 0x18, 0x18));
    const QFontMetricsF metrics(font);
    painter.drawText(QPointF(24 * unit, 238 * unit), zone.left(44));
    painter.drawText(QPointF(24 * unit, 238 * unit + metrics.height() * 1.25), zone.mid(44, 44));
    return frame;
}

// A frame with a QR code of the text (made by the qrencode tool) in the guide's square; null when the
// tool is missing or fails.
inline QImage codeFrame(const QString &text, QSize size = QSize(640, 480))
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"),
        { QStringLiteral("-o"), file, QStringLiteral("-s"), QStringLiteral("4"), QStringLiteral("-m"),
            QStringLiteral("2"), QStringLiteral("--"), text });
    if (!qrencode.waitForFinished(10000) || qrencode.exitCode() != 0)
        return {};
    const QImage code(file);
    if (code.isNull())
        return {};
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(0x70, 0x70, 0x70));
    QPainter painter(&frame);
    const qreal unit = size.height() / 480.0;
    const QRectF square(170 * unit, 70 * unit, 340 * unit, 340 * unit);
    const QSizeF fitted = QSizeF(code.size()).scaled(square.size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), code);
    return frame;
}

} // namespace CameraTestPictures
