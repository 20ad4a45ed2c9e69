#pragma once

#include <QImage>
#include <QRandomGenerator>
#include <QSize>
#include <QString>

// Made-up passport zones with valid check digits, drawn in OCR-B on a page held to a webcam: the page
// tilted and slightly in perspective, its light uneven, the picture blurred, noisy and JPEG-compressed.
// Shared by the zone benchmark and the tool that makes the recognition model's training lines.
namespace ZonePhotos {

// The ICAO 9303 check digit of a text of A-Z, 0-9 and "<".
QChar checkDigit(const QString &text);

// A zone of made-up data: one to three name parts, short or long, sometimes filling the name field.
QString randomZone(QRandomGenerator &random);
// The zone of the given fields; names are "<"-separated parts, the personal number may be empty.
QString composeZone(const QString &state, const QString &surname, const QString &givenNames,
    const QString &number, const QString &nationality, const QString &birth, QChar sex, const QString &expiry,
    const QString &personal);

// How one held passport looks to the camera; successive frames of it differ only by the sensor's noise
// and a hand's small shake.
struct Scene {
    QString zone;
    QSize size { 640, 480 };
    double tilt = 0; // degrees, clockwise as shown
    double perspective = 0; // how far the page's corners are pulled, a fraction of its size
    double textWidth = 0.85; // the zone's width, a fraction of the frame's
    double lineOffset = 0; // the first line's baseline below the guide band's top, a fraction of the height
    double linePitch = 1.55; // baseline to baseline, in cap heights
    double blur = 0.6; // gaussian sigma in pixels at 480 lines
    double noise = 4; // sigma in grey levels
    int jpegQuality = 75;
    double light = 0.2; // how much darker the page gets across (0: even)
    double lightAngle = 0; // direction of that fall-off, degrees
    quint32 seed = 0; // the page's own look: paper, print above the zone, corner pulls
};

// A scene of random look within the given sizes and at most `maxTilt` degrees either way.
Scene randomScene(QRandomGenerator &random, const QString &zone, QSize size, double maxTilt = 3.0);
// One frame of the scene; `frame` varies the noise and shake.
QImage photo(const Scene &scene, quint32 frame = 0);

} // namespace ZonePhotos
