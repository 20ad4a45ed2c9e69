#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace CameraTestPictures {

// A frame of the given size with the zone's two lines drawn in OCR-B inside the guide's band (200 to 280
// of 480), on a light page, as a passport held to the camera shows it; `tilt` turns the page (degrees,
// clockwise as shown).
inline QImage zoneFrame(const QString &zone, QSize size = QSize(640, 480), qreal tilt = 0)
{
    static const int fontId
        = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(0x60, 0x60, 0x68));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(tilt);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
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

// A frame with an EAN-13 (JAN) barcode of the 13 digits across its middle, 3 pixels a module.
inline QImage janFrame(const QString &digits)
{
    static const char *const left[] = { "0001101", "0011001", "0010011", "0111101", "0100011", "0110001",
        "0101111", "0111011", "0110111", "0001011" };
    static const char *const parity[] = { "LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG",
        "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL" };
    const auto digit = [&](int i) { return digits.at(i).digitValue(); };
    const auto right = [&](int d) {
        QString code = QString::fromLatin1(left[d]);
        for (QChar &c : code)
            c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        return code;
    };
    QString modules = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        if (parity[digit(0)][i - 1] == 'L')
            modules += QString::fromLatin1(left[digit(i)]);
        else {
            QString code = right(digit(i));
            std::reverse(code.begin(), code.end());
            modules += code;
        }
    }
    modules += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        modules += right(digit(i));
    modules += QStringLiteral("101");
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    const int x0 = (640 - int(modules.size()) * 3) / 2;
    for (int m = 0; m < modules.size(); ++m)
        if (modules.at(m) == QLatin1Char('1'))
            painter.fillRect(x0 + m * 3, 180, 3, 120, Qt::black);
    return frame;
}

} // namespace CameraTestPictures
